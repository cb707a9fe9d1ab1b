#pragma once
// The pack's web site as a phone fetches it: files under one folder, never outside it, with a
// digest validator, gzip for what compresses, a year's caching for files whose name carries a
// content hash (name.1a2b3c4d.js) and revalidation for the rest (the page and its service
// worker above all, so a new build reaches phones at once).

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tg::server {

struct SiteFile {
  std::shared_ptr<const std::string> body;
  // gzip of the body, when its type compresses and it is smaller.
  std::shared_ptr<const std::string> gzip;
  std::string type;
  std::string etag;
  std::string cacheControl;
  std::int64_t modifiedAt = 0;
};

// What a type compresses to: every text, the app's code and start-up data.
bool compressible(std::string_view type);
std::string contentType(const std::filesystem::path& file);
// Whether a file's name carries a content hash: 8 or more hex digits between dots or after
// a "-" before the extension.
bool hashedName(std::string_view name);
std::string gzipBytes(std::string_view bytes);

class SiteFiles {
 public:
  explicit SiteFiles(std::filesystem::path root);
  // The file a request path names ("/" is index.html); nothing for a path outside the folder,
  // a hidden name, a folder or a missing file.
  std::optional<SiteFile> find(std::string_view path);

 private:
  struct Cached {
    std::filesystem::file_time_type mtime;
    std::uintmax_t size = 0;
    SiteFile file;
  };
  std::filesystem::path root_;
  std::mutex mutex_;
  std::map<std::string, Cached> cache_;
};

}  // namespace tg::server
