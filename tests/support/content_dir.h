#pragma once
// A content directory written by a test: the scene list, scene files and whatever else the
// scenes read (timelines, pictures' catalogue), removed at the end.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace tg::testsupport {

// One entry of the build list: the scene's name and its file under scenes/.
struct SceneEntry {
  std::string name;
  std::string file;
};

class ContentDir : public TempDir {
 public:
  explicit ContentDir(std::string_view prefix = "tg-content") : TempDir(prefix) {}

  // scenes/scenes.json listing the scenes in build order; `named` is the JSON of its
  // name-to-file table ("" for none).
  void sceneList(const std::vector<SceneEntry>& build, std::string_view named = "") const;
  // scenes/FILE with the given scene document.
  void scene(std::string_view file, std::string_view json) const;
};

}  // namespace tg::testsupport
