#pragma once
// The scenes the app's own code goes to, by their names in the scene list
// (scenes/scenes.json); `--check-content` reports a list that lacks one.

#include <array>
#include <string_view>

namespace tg::scene {

// The first scene of a launch: the first-run tutorial, then on to the main menu.
inline constexpr std::string_view kStart = "Start";
inline constexpr std::string_view kMainMenu = "MainMenu";
inline constexpr std::string_view kMap = "Map";
// The virtual guide.
inline constexpr std::string_view kGuide = "Guide";
// The 360 viewer.
inline constexpr std::string_view kViewer = "Viewer";
// The scene that carries the quality button.
inline constexpr std::string_view kAR = "ARScene";

inline constexpr std::array kChosenByCode{kStart, kMainMenu, kMap, kGuide, kViewer, kAR};

}  // namespace tg::scene
