#pragma once
// The content checker's checks across scenes: what one scene names must exist in another scene,
// in the content files or among the generated assets. Components are handed in while the
// checker walks the scenes; report() then lists every problem found.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/component.h"

namespace tg::app {

class ContentCrossCheck {
 public:
  ContentCrossCheck(std::filesystem::path contentDir, std::filesystem::path assetsDir)
      : content_(std::move(contentDir)), assets_(std::move(assetsDir)) {}

  // where: "FILE: OBJECT/PATH: Type", as the checker reports a component.
  void collect(const std::string& where, Component& component);
  void report(std::vector<std::string>& problems) const;

  // Where a recorded voice clip of the content would be; empty when there is none.
  static std::filesystem::path recordedClip(const std::filesystem::path& contentDir,
                                            const std::string& clip);

 private:
  struct Named {
    std::string where;
    std::string name;
  };
  // checkedClips: the sound files already checked against the clip limits (guides share them).
  void checkGuide(const std::string& where, const std::string& timeline, bool thai,
                  std::set<std::string>& checkedClips, std::vector<std::string>& problems) const;
  struct Feed {
    std::string where;
    std::string address;
    bool main;
  };
  // Pins of a main list a feed reads from the content directory (none when it downloads, or
  // for an environment list); what is wrong with the list goes to problems.
  std::optional<std::size_t> contentPins(const Feed& feed,
                                         std::vector<std::string>& problems) const;

  std::filesystem::path content_;
  std::filesystem::path assets_;
  std::vector<Named> panoramaButtons_;
  std::set<std::string> viewerTextures_;
  bool viewerSeen_ = false;
  struct Guides {
    std::string where;
    std::vector<std::string> th, en;
  };
  std::vector<Guides> guides_;
  struct Passport {
    std::string where;
    int slots;
  };
  std::vector<Passport> passports_;
  std::vector<Feed> feeds_;
  std::vector<std::string> problems_;
};

}  // namespace tg::app
