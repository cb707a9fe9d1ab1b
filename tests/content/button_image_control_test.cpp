/*
 * Presses a launcher button in a scene built for the test and checks what is stored, what each
 * drawn frame shows and the order of the events. The change of scene spreads over several frames,
 * so the picture is sampled at every render instead of only at the end.
 */
#include "viewer/button_image_control.h"

#include <gtest/gtest.h>

#include "content_rig.h"

namespace tg::contenttest {
namespace {

// The button targets the component on its own object. Index 4 is the last of the five scenes the
// rig lists, and the cover starts inactive so that showing it can be observed.
json launcherScene() {
  json button = node("Button360",
                     {image("face"),
                      onClick("Canvas/Button360", "ButtonImageControl", "OnButton360"),
                      {{"type", "ButtonImageControl"},
                       {"nameImage", "pano_khao_mek_lom"},
                       {"indexInfo", 4},
                       {"blackImage", "Canvas/Cover"}}},
                     {}, rectBox(0, 0, 300, 150));
  json cover = node("Cover", {image()}, {}, stretched(), false);
  return json::array({node("Canvas", {{{"type", "Canvas"}}}, {button, cover}, stretched())});
}

// Copies the events from the given position on; it must not exceed the number of events so far.
std::vector<std::string> since(const Rig& rig, std::size_t from) {
  return {rig.trace.events().begin() + static_cast<long>(from), rig.trace.events().end()};
}

TEST(ButtonImageControl, SavesBothKeysThenCoversTurnsAndLoadsTheViewerInThatOrder) {
  Rig rig(launcherScene(), {{"face", {300, 150}}});
  // An older value is put in place so that the press has to overwrite it.
  rig.prefs.values["IndexInfo"] = 1;
  rig.frames(1);
  // What each drawn frame shows: the cover, the orientation and the scene.
  std::vector<std::string> drawn;
  rig.engine->onRender = [&] {
    // The index is tested first because scene 4 is empty and has no cover to look up.
    const bool covered = rig.engine->currentIndex() == 0 && rig.at("Canvas/Cover").activeSelf();
    drawn.push_back(std::string(covered ? "covered " : "open ") +
                    std::string(orientationName(rig.screen.orientation())) + " scene " +
                    std::to_string(rig.engine->currentIndex()));
  };
  const std::size_t mark = rig.trace.events().size();
  rig.click("Canvas/Button360");
  // Saved before the scene change begins.
  EXPECT_EQ(rig.prefs.saved.at("NameImage"), MemoryPrefs::Value(std::string("pano_khao_mek_lom")));
  EXPECT_EQ(rig.prefs.saved.at("IndexInfo"), MemoryPrefs::Value(4));
  // The click has already run one frame, so these two complete the three drawn frames expected
  // below.
  rig.frames(2);
  EXPECT_EQ(drawn,
            (std::vector<std::string>{"covered portrait scene 0", "covered landscape-left scene 0",
                                      "open landscape-left scene 4"}));
  EXPECT_EQ(since(rig, mark), (std::vector<std::string>{"orientation landscape-left", "scene 4"}));
}

TEST(ButtonImageControl, AnUnknownPanoramaNameIsStoredUnchanged) {
  Rig rig(launcherScene(), {{"face", {300, 150}}});
  rig.frames(1);
  auto& launcher = rig.get<ButtonImageControl>("Canvas/Button360");
  launcher.nameImage = "no such panorama";
  // Called directly with no frame after it, so the name must be saved within the call itself.
  launcher.OnButton360();
  EXPECT_EQ(rig.prefs.saved.at("NameImage"), MemoryPrefs::Value(std::string("no such panorama")));
}

}  // namespace
}  // namespace tg::contenttest
