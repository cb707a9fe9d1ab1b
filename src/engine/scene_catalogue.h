#pragma once
// The scene list: build indices 0.. and scenes loaded by name only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tg::detail {

struct SceneEntry {
  int index = -1;  // -1: loaded by name only
  std::string name;
  std::filesystem::path file;
  // "scene 1" or "scene ARScene", as the trace and the error messages name it.
  std::string label() const;
};

class SceneCatalogue {
 public:
  // Reads DIR/scenes/scenes.json; on failure returns none and says why.
  static std::optional<SceneCatalogue> read(const std::filesystem::path& contentDir,
                                            std::string& error);
  const SceneEntry* byIndex(int index) const;
  const SceneEntry* byName(std::string_view name) const;
  // An index as digits or a scene name.
  const SceneEntry* byRef(std::string_view ref) const;
  const std::vector<SceneEntry>& entries() const { return entries_; }

 private:
  std::vector<SceneEntry> entries_;
};

}  // namespace tg::detail
