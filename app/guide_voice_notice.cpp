/*
 * Scans the Thai guide timelines and stops silently at the first audio track with clips; the
 * notice is logged only after a full scan found guides but no such track. A missing directory
 * yields no entries and so no notice.
 */
#include "app/guide_voice_notice.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace tg::app {

void noteMissingThaiVoice(const std::filesystem::path& contentDir, Log& log) {
  std::error_code ec;
  bool guides = false;
  for (const auto& e : std::filesystem::directory_iterator(contentDir / "timelines", ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("guide_", 0) != 0 || name.size() < 8 ||
        name.compare(name.size() - 8, 8, "_th.json") != 0)
      continue;
    // Set before parsing, so an unreadable guide still counts as one without a voice.
    guides = true;
    std::ifstream in(e.path());
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object()) continue;
    for (const auto& track : doc.value("tracks", nlohmann::json::array()))
      if (track.value("kind", "") == "audio" && !track.value("clips", nlohmann::json()).empty())
        return;
  }
  if (guides) log.write(kNoThaiVoice);
}

}  // namespace tg::app
