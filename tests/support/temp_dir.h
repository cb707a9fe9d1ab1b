#pragma once
// A fresh directory of the test's own under the system's temporary directory, removed with
// everything in it at the end.

#include <filesystem>
#include <string>
#include <string_view>

namespace tg::testsupport {

class TempDir {
 public:
  // The directory's name starts with `prefix`; it is unique even across parallel test runs.
  explicit TempDir(std::string_view prefix = "tg-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes `text` to the file at `relative`, making the folders on the way.
  void write(const std::filesystem::path& relative, std::string_view text) const;

  std::filesystem::path path;
};

}  // namespace tg::testsupport
