#pragma once
// Every key the app keeps in the preference store, in one place: scenes pass state to each
// other and across launches only through these.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/prefs.h"

namespace tg::stored {

// Text "TH" or "EN": the chosen language (shell/language.h reads it).
inline constexpr std::string_view kLanguage = "language";
// Int 1: the first-run tutorial has been finished or skipped.
inline constexpr std::string_view kTutorial = "Tutorial";
// Int: the information popup a panorama was opened from, reopened on the way back.
inline constexpr std::string_view kIndexInfo = "IndexInfo";
// Text: the panorama the 360 viewer shows.
inline constexpr std::string_view kNameImage = "NameImage";
// Int 1: the viewer's tutorial overlay has been completed.
inline constexpr std::string_view kFirst = "First";
// Int 0 to 5: the quality level chosen last.
inline constexpr std::string_view kQLevel = "QLevel";
// Text "Open": the guide scene plays the general guide; "Close": it does not.
inline constexpr std::string_view kVGuide = "VGuide";
// Int 1: the map's guide popup is not offered again; 0: it may be.
inline constexpr std::string_view kPopupVGuide = "PopupVGuide";
// Int 1: staff mode, in which the map shows its read-outs and the survey tool.
inline constexpr std::string_view kStaffMode = "StaffMode";

// "Pin" + N, N the pin's number in decimal, keeps two meanings that the stored data of earlier
// visits relies on: that the key exists says pin N has been visited (its passport stamp, its
// marker's visited figure); its value says whether the pin's guide still waits to be played
// (the text of N) or has been taken by the guide scene ("null").
inline constexpr std::string_view kPinPrefix = "Pin";
inline std::string pinKey(std::string_view number) {
  return std::string(kPinPrefix) + std::string(number);
}
inline std::string pinKey(std::size_t n) {
  return pinKey(std::to_string(n));
}

// Whether staff mode is on.
inline bool staffMode(const Prefs& prefs) {
  return prefs.getInt(kStaffMode) == 1;
}

}  // namespace tg::stored
