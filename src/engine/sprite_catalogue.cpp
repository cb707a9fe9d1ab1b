/*
 * Reads the picture catalogue from JSON into a map of native sizes, from which spriteSize()
 * answers. read() loads the text and parse() checks each entry by itself: a bad one adds an error
 * and is left out, while the others are kept.
 */
#include "engine/sprite_catalogue.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tg::detail {

bool SpriteCatalogue::plainPictureName(std::string_view name) {
  // The length 3 is given because the set ends in a zero byte, which would otherwise end the
  // literal and go unchecked.
  return !name.empty() && name.front() != '.' &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

SpriteCatalogue SpriteCatalogue::read(const std::filesystem::path& contentDir,
                                      std::vector<std::string>& errors) {
  const auto file = contentDir / "sprites" / "catalogue.json";
  std::ifstream in(file);
  if (!in) return {};
  std::stringstream whole;
  whole << in.rdbuf();
  return parse(whole.str(), file.string(), errors);
}

SpriteCatalogue SpriteCatalogue::parse(const std::string& text, const std::string& file,
                                       std::vector<std::string>& errors) {
  SpriteCatalogue cat;
  // The false turns off exceptions, so broken JSON comes back as a discarded value.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    errors.push_back(file + ": not a JSON object");
    return cat;
  }
  for (const auto& [name, entry] : doc.items()) {
    if (!plainPictureName(name)) {
      // The name becomes a file name in the assets directory, and must stay inside it.
      errors.push_back(file + ": " + name +
                       ": not a plain picture name (no folders, no leading dot)");
      continue;
    }
    // value() throws on anything but an object, so other entries get a null size and fail the next
    // check.
    const auto size = entry.is_object() ? entry.value("size", nlohmann::json()) : nlohmann::json();
    if (!size.is_array() || size.size() != 2 || !size[0].is_number() || !size[1].is_number() ||
        size[0].get<float>() <= 0 || size[1].get<float>() <= 0) {
      errors.push_back(file + ": " + name + ": size: expected two positive numbers");
      continue;
    }
    cat.sizes_[name] = Vec2{size[0].get<float>(), size[1].get<float>()};
  }
  return cat;
}

std::optional<Vec2> SpriteCatalogue::spriteSize(std::string_view sprite) const {
  auto it = sizes_.find(sprite);
  if (it == sizes_.end()) return std::nullopt;
  return it->second;
}

}  // namespace tg::detail
