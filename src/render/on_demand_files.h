#pragma once
// Asset files that a build may leave out of its first download and fetch when first wanted (the
// web app's panoramas, guide voices and photos). The desktop has every file at hand and needs
// none.

#include <filesystem>
#include <map>
#include <string>

namespace tg::render {

class OnDemandFiles {
 public:
  enum class State { Here, Coming, Failed };
  virtual ~OnDemandFiles() = default;
  // Whether the file is at hand; asking for a missing one starts fetching it. Failed, with the
  // reason, while a fetch of it failed not long ago: asked for again once the back-off is over,
  // it is fetched again (the visitor may be back online).
  virtual State want(const std::filesystem::path& file, std::string& error) = 0;
  // What the visitor is told, in the chosen language, while something cannot be fetched.
  virtual std::string unavailableNotice() const = 0;
};

// How long a file whose fetch failed waits before it may be fetched again: 2 s after the first
// failure, twice as long after each further one, at most a minute.
class FetchBackoff {
 public:
  void failed(const std::string& file, double now, std::string why) {
    Failure& f = failures_[file];
    f.count = f.count < 6 ? f.count + 1 : f.count;
    f.retryAt = now + std::min(2.0 * static_cast<double>(1 << (f.count - 1)), 60.0);
    f.why = std::move(why);
  }
  // Whether the file must wait now; the last failure's reason when it must.
  bool waiting(const std::string& file, double now, std::string& why) const {
    const auto it = failures_.find(file);
    if (it == failures_.end() || now >= it->second.retryAt) return false;
    why = it->second.why;
    return true;
  }
  void arrived(const std::string& file) { failures_.erase(file); }

 private:
  struct Failure {
    int count = 0;
    double retryAt = 0;
    std::string why;
  };
  std::map<std::string, Failure> failures_;
};

}  // namespace tg::render
