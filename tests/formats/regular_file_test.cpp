// Files named by content or a person: only regular files, only up to a size, never a wait.

#include "formats/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tg {
namespace {

namespace fs = std::filesystem;

// A directory of its own for each test, removed with all it holds when the object goes, also when
// an ASSERT leaves the test early.
class Scratch {
 public:
  Scratch() {
    std::string t = (fs::temp_directory_path() / "tg-regular-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so it needs a buffer it may change, not a
    // literal.
    dir_ = mkdtemp(t.data());
  }
  ~Scratch() { fs::remove_all(dir_); }
  fs::path file(const std::string& name, const std::string& content) const {
    // The stream is a temporary and closes at the end of this statement, so the content is in the
    // file before the path is handed out.
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return dir_ / name;
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

TEST(RegularFile, RefusesWhatIsNotASmallRegularFile) {
  Scratch s;
  const fs::path fifo = s.dir() / "fifo";
  // Opening a pipe for reading normally waits until a writer comes, and none ever does here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    fs::path file;
    const char* problem;
    // The limit holds for reading a whole file only: the 2000-byte file is refused at 1000, yet
    // its two ends can still be read.
    bool endsReadable;
  };
  const Case cases[] = {
      {"a directory", s.dir(), "is a directory", false},
      {"a device", "/dev/zero", "is not a regular file", false},
      {"a pipe without a writer", fifo, "is not a regular file", false},
      {"missing", s.dir() / "none", "No such file", false},
      {"over the limit", s.file("big", std::string(2000, 'x')),
       "is 2.0 KiB, over the limit of 1000 bytes", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string problem;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(readRegularFile(c.file, 1000, problem));
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_EQ(readFileEnds(c.file, 16, 16, problem).has_value(), c.endsReadable);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  std::string problem;
  // The limit is inclusive, as five bytes pass a limit of 5. An empty file gives an empty text,
  // which is not the same as a failure.
  EXPECT_EQ(readRegularFile(s.file("ok", "14;99"), 5, problem), "14;99") << problem;
  EXPECT_EQ(readRegularFile(s.file("empty", ""), 5, problem), "") << problem;
}

TEST(RegularFile, EndsOfALargeFileWithoutReadingIt) {
  Scratch s;
  const fs::path file = s.file("sparse", "HEAD");
  // A sparse file of 3 GiB: nothing between its ends is read.
  ASSERT_EQ(truncate(file.c_str(), 3ll << 30), 0);
  {
    // Opened for reading and writing, because opening for writing alone would cut the file to
    // nothing. The last four bytes begin at the size less 4.
    std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).seekp((3ll << 30) - 4)
        << "TAIL";
  }
  std::string problem;
  const auto ends = readFileEnds(file, 4, 4, problem);
  ASSERT_TRUE(ends) << problem;
  EXPECT_EQ(ends->head, "HEAD");
  EXPECT_EQ(ends->tail, "TAIL");
  EXPECT_EQ(ends->size, 3ull << 30);
  EXPECT_FALSE(readRegularFile(file, 64u << 20, problem));
  EXPECT_EQ(problem, "is 3 GiB, over the limit of 64 MiB");
  // A file shorter than the ends asked for gives what it has, and the ends may overlap: "bc" is in
  // both.
  const auto small = readFileEnds(s.file("small", "abc"), 16, 2, problem);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->head, "abc");
  EXPECT_EQ(small->tail, "bc");
}

// Whole values have no decimals and others have one, so 1536 / 1024 reads "1.5 KiB". The 5 is an
// unsigned 64-bit number because 5 shifted by 30 does not fit in 32 bits.
TEST(RegularFile, SizesAsPeopleReadThem) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {1, "1 byte"},     {1023, "1023 bytes"},  {1024, "1 KiB"},
      {1536, "1.5 KiB"}, {64u << 20, "64 MiB"}, {(5ull << 30) / 2, "2.5 GiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(byteSize(bytes), text);
}

}  // namespace
}  // namespace tg
