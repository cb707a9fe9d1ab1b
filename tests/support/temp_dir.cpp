/*
 * Creates a uniquely named directory, writes files into it and deletes the tree on destruction.
 */
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp

#include <fstream>

namespace tg::testsupport {

TempDir::TempDir(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp overwrites the X's in place, so `pattern` holds the real name only after this call.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make " << pattern;
  path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path, ignored);
}

void TempDir::write(const std::filesystem::path& relative, std::string_view text) const {
  const auto file = path / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out) ADD_FAILURE() << "cannot write " << file;
}

}  // namespace tg::testsupport
