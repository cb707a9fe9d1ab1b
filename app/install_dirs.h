#pragma once
// Where the demo province's content and generated assets live, found from the executable's own
// place so that a copied or installed tree runs anywhere.

#include <filesystem>
#include <string>

namespace tg::app {

struct InstallDirs {
  std::filesystem::path content;  // empty when no content directory was found
  std::filesystem::path assets;   // empty when no assets directory was found
  std::filesystem::path map;      // the offline map pack; empty when none was drawn
};

// The directories of a built province pack (tourguide-pack build DIR --out OUT); each empty when
// the pack lacks it.
InstallDirs provinceDirs(const std::filesystem::path& out);

// The running executable's path (/proc/self/exe), else argv0 made absolute.
std::filesystem::path runningExecutable(const char* argv0);

// Looks beside exe for the demo province's built pack: an installed tree (PREFIX/bin/tourguide
// with PREFIX/share/tourguide/province/{content,assets,map}) first, then a build tree
// (BUILD/app/tourguide with BUILD/province). Each directory is taken from the first layout that
// has it.
InstallDirs findInstallDirs(const std::filesystem::path& exe);

// The places findInstallDirs looks at for the content, for error messages.
std::string installDirsSearched(const std::filesystem::path& exe);

}  // namespace tg::app
