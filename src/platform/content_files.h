#pragma once
// Files of the content directory, addressed by a path relative to it.

#include <optional>
#include <string>
#include <string_view>

namespace tg {

class ContentFiles {
 public:
  virtual ~ContentFiles() = default;
  // "file://" and the absolute path of the content file; none for a path that is absolute or
  // climbs out of the content directory.
  virtual std::optional<std::string> fileUrl(std::string_view relativePath) const = 0;
};

}  // namespace tg
