/*
 * Recognises the pack's media by their leading bytes and reads the size and orientation of
 * pictures without decoding them. mediaKind looks at the first twelve bytes, and imageInfo uses
 * its answer to choose between a walk through the JPEG segments and the fixed PNG header. Map data
 * is the exception: it is told apart by file name alone, and the file is not opened. Nothing is
 * kept between calls.
 */
#include "tools/pack/media.h"

#include <array>
#include <fstream>
#include <vector>

namespace tg::pack {

namespace {

// A short file gives fewer than n bytes and one that cannot be opened gives none, so callers must
// check the size before indexing.
std::vector<unsigned char> head(const std::filesystem::path& file, std::size_t n) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> out(n);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
  out.resize(static_cast<std::size_t>(in ? n : in.gcount()));
  return out;
}

unsigned be16(const unsigned char* p) {
  return (p[0] << 8) | p[1];
}
std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// The orientation tag of an APP1 Exif segment, 1 when absent.
int exifOrientation(const unsigned char* seg, std::size_t len) {
  // Six bytes of Exif signature and the eight-byte TIFF header make 14, the least that is read
  // below.
  if (len < 14 ||
      std::string_view(reinterpret_cast<const char*>(seg), 6) != std::string_view("Exif\0\0", 6))
    return 1;
  // TIFF offsets count from its own header, not from the segment, so everything below is relative
  // to tiff.
  const unsigned char* tiff = seg + 6;
  const std::size_t size = len - 6;
  const bool little = tiff[0] == 'I';
  // A read past the end gives 0, so a directory cut off at its count simply has no entries.
  auto u16 = [&](std::size_t at) -> unsigned {
    if (at + 2 > size) return 0;
    return little ? tiff[at] | (tiff[at + 1] << 8) : be16(tiff + at);
  };
  auto u32 = [&](std::size_t at) -> std::uint32_t {
    if (at + 4 > size) return 0;
    return little ? tiff[at] | (tiff[at + 1] << 8) | (tiff[at + 2] << 16) |
                        (std::uint32_t{tiff[at + 3]} << 24)
                  : be32(tiff + at);
  };
  const std::uint32_t ifd = u32(4);
  if (ifd == 0 || ifd >= size) return 1;
  const unsigned entries = u16(ifd);
  for (unsigned i = 0; i < entries; ++i) {
    const std::size_t e = ifd + 2 + 12 * static_cast<std::size_t>(i);
    if (e + 12 > size) break;
    if (u16(e) == 0x0112) {
      // The value is a 16-bit number held in the entry itself, after tag (2 bytes), type (2) and
      // count (4).
      const unsigned v = u16(e + 8);
      return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
    }
  }
  return 1;
}

std::optional<ImageInfo> jpegInfo(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  ImageInfo info{MediaKind::Jpeg};
  std::size_t i = 2;
  while (i + 4 <= data.size()) {
    if (data[i] != 0xFF) return std::nullopt;
    const unsigned marker = data[i + 1];
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    // The length counts its own two bytes but not the marker: with length 16 the payload is 14
    // bytes and the next marker lies 18 bytes on.
    const std::size_t len = be16(&data[i + 2]);
    if (len < 2 || i + 2 + len > data.size()) return std::nullopt;
    const unsigned char* seg = &data[i + 4];
    if (marker == 0xE1) info.orientation = exifOrientation(seg, len - 2);
    // Any start of frame: baseline, extended, progressive, lossless.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (len < 7) return std::nullopt;
      // The payload starts with one byte of sample precision, then the height, and only then the
      // width.
      info.height = static_cast<int>(be16(seg + 1));
      info.width = static_cast<int>(be16(seg + 3));
      if (info.width <= 0 || info.height <= 0) return std::nullopt;
      return info;
    }
    i += 2 + len;
  }
  return std::nullopt;
}

}  // namespace

MediaKind mediaKind(const std::filesystem::path& file) {
  const auto h = head(file, 12);
  if (h.size() >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) return MediaKind::Jpeg;
  if (h.size() >= 8 && h[0] == 0x89 && h[1] == 'P' && h[2] == 'N' && h[3] == 'G')
    return MediaKind::Png;
  if (h.size() >= 12 && std::string_view(reinterpret_cast<const char*>(h.data()), 4) == "RIFF" &&
      std::string_view(reinterpret_cast<const char*>(h.data()) + 8, 4) == "WAVE")
    return MediaKind::Wav;
  if (h.size() >= 4 && std::string_view(reinterpret_cast<const char*>(h.data()), 4) == "OggS")
    return MediaKind::Ogg;
  // Eleven set bits start an MPEG audio frame: 0xFB masked with 0xE0 gives 0xE0, while a JPEG's
  // 0xD8 gives 0xC0.
  if (h.size() >= 3 && (std::string_view(reinterpret_cast<const char*>(h.data()), 3) == "ID3" ||
                        (h[0] == 0xFF && (h[1] & 0xE0) == 0xE0)))
    return MediaKind::Mp3;
  return MediaKind::Unknown;
}

std::optional<ImageInfo> imageInfo(const std::filesystem::path& file) {
  switch (mediaKind(file)) {
    case MediaKind::Jpeg:
      return jpegInfo(file);
    case MediaKind::Png: {
      const auto h = head(file, 24);
      if (h.size() < 24) return std::nullopt;
      // Eight signature bytes, then the chunk's length and type, put the width at 16. Sizes beyond
      // int turn negative here and are refused below.
      ImageInfo info{MediaKind::Png, static_cast<int>(be32(&h[16])),
                     static_cast<int>(be32(&h[20]))};
      if (info.width <= 0 || info.height <= 0) return std::nullopt;
      return info;
    }
    default:
      return std::nullopt;
  }
}

const char* kindName(MediaKind kind) {
  switch (kind) {
    case MediaKind::Jpeg:
      return "JPEG";
    case MediaKind::Png:
      return "PNG";
    case MediaKind::Wav:
      return "WAV";
    case MediaKind::Ogg:
      return "Ogg";
    case MediaKind::Mp3:
      return "MP3";
    case MediaKind::Unknown:
      break;
  }
  return "unknown";
}

MapData mapDataKind(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  // The comparison is case-sensitive, so "map.OSM" stays Unknown.
  for (const char* end : {".osm", ".osm.pbf", ".pbf", ".osm.bz2", ".osm.gz"})
    if (name.ends_with(end)) return MapData::Osm;
  for (const char* end : {".geojson", ".json"})
    if (name.ends_with(end)) return MapData::GeoJson;
  return MapData::Unknown;
}

}  // namespace tg::pack
