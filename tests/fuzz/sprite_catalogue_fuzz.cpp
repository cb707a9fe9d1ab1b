// The picture catalogue's text: every name kept is a plain file name of the assets directory.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sprite_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> errors;
  const auto cat = tg::detail::SpriteCatalogue::parse(
      std::string(reinterpret_cast<const char*>(data), size), "catalogue.json", errors);
  for (const auto& [name, picture] : cat.sizes())
    if (!tg::detail::SpriteCatalogue::plainPictureName(name)) __builtin_trap();
  return 0;
}
