#pragma once
// What a map tile's bytes say of themselves before anyone decodes them: the picture's type and
// size from its header. A tile is refused before decoding when it is not a PNG or JPEG of the
// expected type, or larger than a tile can sensibly be (a 109 KB PNG may claim 30000 pixels a
// side and cost gigabytes decoded).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tg {

// Bytes of one encoded tile read from a pack or taken from a tile server, at most.
constexpr std::size_t kMaxTileBytes = std::size_t{2} << 20;
// Pixels a side of a decoded tile, at most.
constexpr int kMaxTileSide = 1024;

struct TileImageHeader {
  // "png" or "jpg"; empty when the bytes are neither.
  std::string format;
  int width = 0;
  int height = 0;
};

namespace tile_image_detail {
inline std::uint32_t big32(std::string_view b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
}
inline int big16(std::string_view b, std::size_t at) {
  return std::uint8_t(b[at]) << 8 | std::uint8_t(b[at + 1]);
}
}  // namespace tile_image_detail

// The type and size the header gives; format empty when there is no readable header.
inline TileImageHeader readTileHeader(std::string_view b) {
  using namespace tile_image_detail;
  TileImageHeader h;
  constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
  if (b.size() >= 24 && b.substr(0, 8) == kPng && b.substr(12, 4) == "IHDR") {
    const std::uint32_t w = big32(b, 16), hh = big32(b, 20);
    h.format = "png";
    h.width = w > 1u << 30 ? 1 << 30 : static_cast<int>(w);
    h.height = hh > 1u << 30 ? 1 << 30 : static_cast<int>(hh);
    return h;
  }
  if (b.size() < 4 || std::uint8_t(b[0]) != 0xff || std::uint8_t(b[1]) != 0xd8) return h;
  // JPEG: walk the segments to the first start-of-frame marker.
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (std::uint8_t(b[at]) != 0xff) return h;
    const int marker = std::uint8_t(b[at + 1]);
    if (marker == 0xff) {
      ++at;
      continue;
    }
    const int length = big16(b, at + 2);
    const bool frame =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (at + 9 > b.size() || length < 7) return h;
      h.format = "jpg";
      h.height = big16(b, at + 5);
      h.width = big16(b, at + 7);
      return h;
    }
    if (length < 2) return h;
    at += 2 + static_cast<std::size_t>(length);
  }
  return h;
}

// Why the bytes cannot be a tile of the format ("png" or "jpg"; empty: either), or empty when
// they may be decoded.
inline std::string tileProblem(std::string_view bytes, std::string_view format = {}) {
  if (bytes.empty()) return "no bytes";
  if (bytes.size() > kMaxTileBytes)
    return std::to_string(bytes.size()) + " bytes, more than a tile's " +
           std::to_string(kMaxTileBytes);
  const TileImageHeader h = readTileHeader(bytes);
  if (h.format.empty()) return "not a PNG or JPEG picture";
  if (!format.empty() && h.format != format)
    return "a " + h.format + " picture where " + std::string(format) + " was expected";
  if (h.width <= 0 || h.height <= 0 || h.width > kMaxTileSide || h.height > kMaxTileSide)
    return std::to_string(h.width) + "x" + std::to_string(h.height) + " pixels, more than " +
           std::to_string(kMaxTileSide) + " a side";
  return {};
}

}  // namespace tg
