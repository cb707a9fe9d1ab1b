/*
 * Maps a request path to a file under one root and returns its bytes with the type, validator and
 * caching headers to send. SiteFiles::find first checks the path's parts, then resolves links and
 * compares the result with the root. It answers from memory while the file's time and size are
 * unchanged, and otherwise reads, digests and compresses it again. The mutex covers only the cache
 * map, so slow reads do not hold up other requests.
 */
#include "site_files.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "staff_auth.h"

namespace tg::server {

namespace {

constexpr std::uintmax_t kMaxCachedBytes = 64ull << 20;

bool hexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool compressible(std::string_view type) {
  return type.rfind("text/", 0) == 0 || type.find("javascript") != std::string_view::npos ||
         type.find("json") != std::string_view::npos || type == "application/wasm" ||
         type == "application/octet-stream" || type == "image/svg+xml";
}

std::string contentType(const std::filesystem::path& file) {
  static const std::map<std::string, std::string> kTypes = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".wasm", "application/wasm"},
      {".data", "application/octet-stream"},
      {".txt", "text/plain; charset=utf-8"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".wav", "audio/wav"},
      {".ogg", "audio/ogg"},
      {".woff2", "font/woff2"},
  };
  // The lookup is case-sensitive and includes the dot, so ".PNG" gets the octet-stream fallback.
  const auto it = kTypes.find(file.extension().string());
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

// For "name.1a2b3c4d.js" the stem is "name.1a2b3c4d" and the part after its last dot has 8 hex
// digits, so it counts. "vendor.min.js" fails because "min" is too short.
bool hashedName(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const auto stem = name.substr(0, dot);
  const auto sep = stem.find_last_of(".-");
  if (sep == std::string_view::npos) return false;
  const auto hash = stem.substr(sep + 1);
  if (hash.size() < 8) return false;
  for (const char c : hash)
    if (!hexDigit(c)) return false;
  return true;
}

std::string gzipBytes(std::string_view bytes) {
  z_stream z{};
  // 31: a gzip wrapper around the deflate stream.
  if (deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // Room for deflateBound bytes lets a single Z_FINISH call complete, so there is no output loop.
  // Anything but Z_STREAM_END returns an empty string, which find takes as no gzip form.
  std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

SiteFiles::SiteFiles(std::filesystem::path root) {
  std::error_code ec;
  // The root is resolved because find compares it with fully resolved file paths. The weak form
  // also accepts a folder that does not exist yet.
  root_ = std::filesystem::weakly_canonical(root, ec);
  if (ec) root_ = std::move(root);
}

std::optional<SiteFile> SiteFiles::find(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos)
    return std::nullopt;
  std::string relative(path.substr(1));
  if (relative.empty() || relative.back() == '/') relative += "index.html";
  // No "..", no hidden names, no empty segments: only plain names under the folder.
  std::filesystem::path rel(relative);
  for (const auto& part : rel) {
    const std::string p = part.string();
    if (p.empty() || p.front() == '.') return std::nullopt;
  }
  std::error_code ec;
  // An absolute rel would replace root_ in this join, so the comparison below must stay even
  // though the parts were checked above.
  const auto file = std::filesystem::canonical(root_ / rel, ec);
  if (ec) return std::nullopt;
  // A link out of the folder is not followed.
  if (std::mismatch(root_.begin(), root_.end(), file.begin(), file.end()).first != root_.end())
    return std::nullopt;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  // Size and time are taken before the read, so a file modified during it normally no longer
  // matches its cache entry and is loaded again.
  const auto size = std::filesystem::file_size(file, ec);
  const auto mtime = std::filesystem::last_write_time(file, ec);
  if (ec) return std::nullopt;
  {
    std::lock_guard lock(mutex_);
    const auto it = cache_.find(relative);
    if (it != cache_.end() && it->second.mtime == mtime && it->second.size == size)
      return it->second.file;
  }
  // Two threads may load the same file at once; the later one overwrites the entry.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  SiteFile f;
  f.body = std::make_shared<const std::string>(s.str());
  f.type = contentType(file);
  f.etag = "\"" + textDigest(*f.body).substr(0, 32) + "\"";
  f.cacheControl =
      hashedName(file.filename().string()) ? "public, max-age=31536000, immutable" : "no-cache";
  f.modifiedAt = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::file_clock::to_sys(mtime).time_since_epoch())
                     .count();
  if (compressible(f.type)) {
    auto gz = gzipBytes(*f.body);
    if (!gz.empty() && gz.size() < f.body->size())
      f.gzip = std::make_shared<const std::string>(std::move(gz));
  }
  // The limit applies to one file. A larger one is still served, but read, digested and compressed
  // at each request.
  if (size <= kMaxCachedBytes) {
    std::lock_guard lock(mutex_);
    cache_[relative] = {mtime, size, f};
  }
  return f;
}

}  // namespace tg::server
