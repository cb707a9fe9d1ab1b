#pragma once
// Reading a file that content or a person names, without trusting it: only a regular file is
// read (a directory, a device such as /dev/zero, a pipe or a socket is refused, and opening one
// never waits for a writer), and only up to a stated size.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tg {

// The whole file, or none with the problem ("is a directory", "is 70 MiB, over the limit
// of 64 MiB", ...) when it is not a regular file of at most maxBytes; overLimit, when given,
// tells a regular file refused for its size alone.
std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                                           std::string& problem, bool* overLimit = nullptr);

// The first headBytes and the last tailBytes of a regular file (overlapping when it is small),
// with its size: what a format's header and trailer say, without reading the rest.
struct FileEnds {
  std::string head;
  std::string tail;
  std::uint64_t size = 0;
};
std::optional<FileEnds> readFileEnds(const std::filesystem::path& file, std::size_t headBytes,
                                     std::size_t tailBytes, std::string& problem);

// A size as people read it: "512 bytes", "48 KiB", "64 MiB", "2.5 GiB" (one decimal below 10).
std::string byteSize(std::uint64_t bytes);
// "70 MiB, over the limit of 64 MiB" (in bytes when both round to the same text).
std::string overLimit(std::uint64_t bytes, std::uint64_t limit);

}  // namespace tg
