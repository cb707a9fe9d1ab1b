// A map tile's bytes as a pack or a tile server may hand them over: the header check, then the
// decoding the window does for what the check lets through.

#include <cstdint>
#include <string>

#include "platform/tile_image.h"
#include "render/tile_layer_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const tg::TileImageHeader h = tg::readTileHeader(bytes);
  if (!h.format.empty() && (h.width < 0 || h.height < 0)) __builtin_trap();
  std::string rgba;
  int width = 0, height = 0;
  if (tg::render::decodeTile(bytes, rgba, width, height)) {
    // Nothing larger than a tile is ever decoded, whatever the header claimed.
    if (width > tg::kMaxTileSide || height > tg::kMaxTileSide) __builtin_trap();
    if (rgba.size() != static_cast<std::size_t>(width) * height * 4) __builtin_trap();
    if (!tg::tileProblem(bytes).empty()) __builtin_trap();
  }
  return 0;
}
