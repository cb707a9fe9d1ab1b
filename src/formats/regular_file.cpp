#include "formats/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tg {

namespace {

// An open descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens a regular file for reading; -1 with the problem otherwise. O_NONBLOCK makes opening a
// pipe return at once instead of waiting for a writer; it is refused right after.
int openRegular(const std::filesystem::path& file, std::uint64_t& size, std::string& problem) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    problem = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = S_ISDIR(st.st_mode) ? "is a directory"
                                  : "is not a regular file (a device, a pipe or a socket)";
    ::close(fd);
    return -1;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

// Reads up to n bytes at offset; false with the problem on a read error.
bool readAt(int fd, std::uint64_t offset, std::size_t n, std::string& out, std::string& problem) {
  out.resize(n);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, out.data() + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      problem = std::strerror(errno);
      return false;
    }
    if (r == 0) break;  // shorter than it said: it shrank meanwhile
    got += static_cast<std::size_t>(r);
  }
  out.resize(got);
  return true;
}

}  // namespace

std::string byteSize(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
  double v = static_cast<double>(bytes) / 1024;
  int u = 0;
  while (v >= 1024 && u < 3) {
    v /= 1024;
    ++u;
  }
  char buf[32];
  if (v < 10 && v != static_cast<double>(static_cast<int>(v))) {
    std::snprintf(buf, sizeof buf, "%.1f %s", v, units[u]);
  } else {
    std::snprintf(buf, sizeof buf, "%.0f %s", v, units[u]);
  }
  return buf;
}

std::string overLimit(std::uint64_t bytes, std::uint64_t limit) {
  std::string given = byteSize(bytes), most = byteSize(limit);
  // Sizes that round alike are told in bytes.
  if (given == most) {
    given = std::to_string(bytes) + " bytes";
    most = std::to_string(limit) + " bytes";
  }
  return given + ", over the limit of " + most;
}

std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                                           std::string& problem, bool* overLimitOut) {
  if (overLimitOut) *overLimitOut = false;
  std::uint64_t size = 0;
  Descriptor fd(openRegular(file, size, problem));
  if (fd.get() < 0) return std::nullopt;
  if (size > maxBytes) {
    problem = "is " + overLimit(size, maxBytes);
    if (overLimitOut) *overLimitOut = true;
    return std::nullopt;
  }
  std::string text;
  // One byte more than the limit shows a file that grew past it meanwhile.
  if (!readAt(fd.get(), 0, static_cast<std::size_t>(size) + 1, text, problem)) return std::nullopt;
  if (text.size() > maxBytes) {
    problem = "is over the limit of " + byteSize(maxBytes);
    if (overLimitOut) *overLimitOut = true;
    return std::nullopt;
  }
  return text;
}

std::optional<FileEnds> readFileEnds(const std::filesystem::path& file, std::size_t headBytes,
                                     std::size_t tailBytes, std::string& problem) {
  FileEnds ends;
  Descriptor fd(openRegular(file, ends.size, problem));
  if (fd.get() < 0) return std::nullopt;
  const std::size_t head = static_cast<std::size_t>(std::min<std::uint64_t>(headBytes, ends.size));
  const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(tailBytes, ends.size));
  if (!readAt(fd.get(), 0, head, ends.head, problem) ||
      !readAt(fd.get(), ends.size - tail, tail, ends.tail, problem))
    return std::nullopt;
  return ends;
}

}  // namespace tg
