// The picture catalogue: entries whose names would leave the assets directory are refused and
// named; the others are read.

#include "engine/sprite_catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tg::detail {
namespace {

namespace fs = std::filesystem;

// Writes a catalogue with one plain name and five refused ones to a temporary directory named by
// process id, reads it back, and compares the kept entry and the exact error list.
TEST(SpriteCatalogue, NamesThatLeaveTheAssetsDirectoryAreRefused) {
  const fs::path dir = fs::temp_directory_path() / ("tg-sprites-" + std::to_string(::getpid()));
  fs::create_directories(dir / "sprites");
  std::ofstream(dir / "sprites" / "catalogue.json") << R"({
    "button_home": {"size": [64, 64]},
    "../../x": {"size": [8, 8]},
    "/etc/passwd": {"size": [8, 8]},
    "sub\\file": {"size": [8, 8]},
    ".hidden": {"size": [8, 8]},
    "": {"size": [8, 8]}
  })";
  std::vector<std::string> errors;
  const SpriteCatalogue cat = SpriteCatalogue::read(dir, errors);
  // The catalogue is already in memory, so the directory can go; below, dir only supplies path
  // text.
  fs::remove_all(dir);
  EXPECT_EQ(cat.sizes().size(), 1u);
  EXPECT_TRUE(cat.spriteSize("button_home"));
  const std::string file = (dir / "sprites" / "catalogue.json").string() + ": ";
  const std::string why = ": not a plain picture name (no folders, no leading dot)";
  // The errors come in byte order of the names, not file order: empty first, then '.', '/' and
  // 's'. The empty name leaves two colons in a row.
  const std::vector<std::string> expected = {file + why, file + "../../x" + why,
                                             file + ".hidden" + why, file + "/etc/passwd" + why,
                                             file + "sub\\file" + why};
  EXPECT_EQ(errors, expected);
}

}  // namespace
}  // namespace tg::detail
