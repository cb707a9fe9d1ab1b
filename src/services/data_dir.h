#pragma once
// Where the app keeps what it writes (preferences and the like).

#include <filesystem>
#include <string>

namespace tg {

// $XDG_DATA_HOME/tourguide when that is set and absolute, else $HOME/.local/share/tourguide,
// else ./tourguide-data. The directory is not created here.
std::filesystem::path defaultDataDir();

}  // namespace tg
