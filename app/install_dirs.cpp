/*
 * Locates the content, assets and map directories by testing fixed places, either under one given
 * pack or under two roots derived from the executable's path. The search and its error text share
 * the same root list, so the message names the places really tried. The existence checks take an
 * error_code, so an unreadable place counts as absent instead of throwing.
 */
#include "app/install_dirs.h"

#include <array>
#include <string>
#include <system_error>

namespace tg::app {

namespace fs = std::filesystem;

namespace {

// Installed layout first: a build tree left behind must not shadow the installed files. Both
// hold the demo province as a built pack.
std::array<fs::path, 2> layoutRoots(const fs::path& exe) {
  // /opt/bin/tourguide gives /opt, hence /opt/share/tourguide/province and then /opt/province.
  const fs::path up = exe.parent_path().parent_path();
  return {up / "share" / "tourguide" / "province", up / "province"};
}

bool isContentDir(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "scenes" / "scenes.json", ec);
}

bool isDir(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir, ec);
}

}  // namespace

fs::path runningExecutable(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self;
  return fs::absolute(argv0 ? argv0 : "", ec);
}

InstallDirs provinceDirs(const fs::path& out) {
  InstallDirs d;
  if (isContentDir(out / "content")) d.content = out / "content";
  if (isDir(out / "assets")) d.assets = out / "assets";
  if (isDir(out / "map")) d.map = out / "map";
  return d;
}

InstallDirs findInstallDirs(const fs::path& exe) {
  InstallDirs found;
  for (const fs::path& root : layoutRoots(exe)) {
    // A directory already found is kept, so the three may come from different roots.
    if (found.content.empty() && isContentDir(root / "content")) found.content = root / "content";
    if (found.assets.empty() && isDir(root / "assets")) found.assets = root / "assets";
    if (found.map.empty() && isDir(root / "map")) found.map = root / "map";
  }
  return found;
}

std::string installDirsSearched(const fs::path& exe) {
  std::string out;
  for (const fs::path& root : layoutRoots(exe)) {
    if (!out.empty()) out += ", ";
    out += (root / "content").lexically_normal().string();
  }
  return out;
}

}  // namespace tg::app
