#pragma once
// Timeline assets read from <content>/timelines/NAME.json:
//   {"duration": 390, "wrapMode": "Hold",
//    "tracks": [{"kind": "sprite", "target": "Figure", "frames": [{"time": 0, "sprite": "a"}]},
//               {"kind": "subtitle", "target": "Caption",
//                "cues": [{"start": 0, "end": 2.5, "text": "..."}]},
//               {"kind": "audio", "clips": [{"time": 0, "clip": "guide_intro"}]}]}
// Names are letters, digits, "_" and "-" only, so an asset can never name a file elsewhere.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/timeline.h"

namespace tg::detail {

// Parses one asset's JSON text; null with "FILE: FIELD: what is wrong" on a problem.
std::shared_ptr<const TimelineAsset> parseTimelineAsset(const std::string& name,
                                                        const std::string& jsonText,
                                                        const std::string& file,
                                                        std::string& error);

class FileTimelineLibrary final : public TimelineLibrary {
 public:
  explicit FileTimelineLibrary(std::filesystem::path contentDir)
      : dir_(std::move(contentDir) / "timelines") {}
  std::shared_ptr<const TimelineAsset> load(std::string_view name, std::string& error) override;

 private:
  std::filesystem::path dir_;
  std::map<std::string, std::shared_ptr<const TimelineAsset>, std::less<>> cache_;
};

}  // namespace tg::detail
