#pragma once
// The one launch line that says the content's Thai guides have no voice of their own.

#include <filesystem>

#include "platform/log.h"

namespace tg::app {

// Logs kNoThaiVoice when no Thai guide timeline of the content plays a clip.
void noteMissingThaiVoice(const std::filesystem::path& contentDir, Log& log);

inline constexpr const char* kNoThaiVoice =
    "The content has no Thai voice: Thai guides talk with subtitles";

}  // namespace tg::app
