#pragma once
// Asset files that a build may leave out of its first download and fetch when first wanted (the
// web app's panoramas and guide voices). The desktop has every file at hand and needs none.

#include <filesystem>
#include <string>

namespace tg::render {

class OnDemandFiles {
 public:
  enum class State { Here, Coming, Failed };
  virtual ~OnDemandFiles() = default;
  // Whether the file is at hand; the first ask for a missing one starts fetching it. Failed,
  // with the reason, once fetching it failed (it is not tried again).
  virtual State want(const std::filesystem::path& file, std::string& error) = 0;
};

}  // namespace tg::render
