/*
 * Reads the content directory's scene list into one flat vector and looks scenes up in it. read()
 * stops at the first bad entry, so a caller gets either a whole catalogue or none. Build scenes
 * come first, with their list position as index, and named ones follow with -1. The lookups return
 * pointers into that vector, or null, so they must not outlive it.
 */
#include "engine/scene_catalogue.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>

namespace tg::detail {

std::string SceneEntry::label() const {
  return index >= 0 ? "scene " + std::to_string(index) : "scene " + name;
}

std::optional<SceneCatalogue> SceneCatalogue::read(const std::filesystem::path& contentDir,
                                                   std::string& error) {
  const auto file = contentDir / "scenes" / "scenes.json";
  std::ifstream in(file);
  if (!in) {
    error = file.string() + ": cannot read the scene list";
    return std::nullopt;
  }
  // With exceptions turned off, a syntax error gives a discarded value, which the next check
  // reports.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = file.string() + ": not a JSON object";
    return std::nullopt;
  }
  SceneCatalogue cat;
  const auto& build = doc.value("build", nlohmann::json::array());
  const auto& named = doc.value("named", nlohmann::json::object());
  if (!build.is_array() || !named.is_object()) {
    error = file.string() + ": \"build\" must be a list and \"named\" an object";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < build.size(); ++i) {
    const auto& e = build[i];
    if (!e.is_object() || !e.contains("name") || !e.contains("file") || !e["name"].is_string() ||
        !e["file"].is_string()) {
      error = file.string() + ": build entry " + std::to_string(i) + " needs a name and a file";
      return std::nullopt;
    }
    cat.entries_.push_back({static_cast<int>(i), e["name"].get<std::string>(),
                            contentDir / "scenes" / e["file"].get<std::string>()});
  }
  for (const auto& [name, f] : named.items()) {
    if (!f.is_string()) {
      error = file.string() + ": named scene " + name + " needs a file";
      return std::nullopt;
    }
    cat.entries_.push_back({-1, name, contentDir / "scenes" / f.get<std::string>()});
  }
  return cat;
}

const SceneEntry* SceneCatalogue::byIndex(int index) const {
  for (const auto& e : entries_)
    if (e.index == index && index >= 0) return &e;
  return nullptr;
}

// The first match wins, so a build scene hides a named scene of the same name.
const SceneEntry* SceneCatalogue::byName(std::string_view name) const {
  for (const auto& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

// The whole text must be a number to count as an index: 12 is one, while 2nd is looked up as a
// name, and so is a number too large for an int.
const SceneEntry* SceneCatalogue::byRef(std::string_view ref) const {
  int index = 0;
  auto [p, ec] = std::from_chars(ref.data(), ref.data() + ref.size(), index);
  if (ec == std::errc{} && p == ref.data() + ref.size()) return byIndex(index);
  return byName(ref);
}

}  // namespace tg::detail
