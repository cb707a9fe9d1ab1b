#pragma once
// What check and build report about a pack: each problem names the manifest's line and the
// value's path in it ("province.toml:12: sites.moon_cave.photos[2]: file not found: x.jpg").

#include <ostream>
#include <string>
#include <vector>

namespace tg::pack {

struct Problem {
  int line = 0;      // 0 when the problem has no one place in the manifest
  std::string path;  // "sites.moon_cave.photos[2]"; empty for the whole manifest
  std::string message;
  bool warning = false;
};

class Problems {
 public:
  explicit Problems(std::string file = "province.toml") : file_(std::move(file)) {}

  void error(int line, std::string path, std::string message) {
    list_.push_back({line, std::move(path), std::move(message), false});
  }
  void warn(int line, std::string path, std::string message) {
    list_.push_back({line, std::move(path), std::move(message), true});
  }

  bool hasErrors() const {
    for (const auto& p : list_)
      if (!p.warning) return true;
    return false;
  }
  const std::vector<Problem>& list() const { return list_; }
  const std::string& file() const { return file_; }

  // One line per problem, in the order found: "FILE:LINE: PATH: MESSAGE".
  std::string format(const Problem& p) const {
    std::string out = file_;
    if (p.line > 0) out += ":" + std::to_string(p.line);
    out += ": ";
    if (p.warning) out += "warning: ";
    if (!p.path.empty()) out += p.path + ": ";
    return out + p.message;
  }
  void print(std::ostream& out) const {
    for (const auto& p : list_) out << format(p) << "\n";
  }

 private:
  std::string file_;
  std::vector<Problem> list_;
};

}  // namespace tg::pack
