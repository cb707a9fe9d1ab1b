/*
 * Builds the scene on which the popup tests run and wraps it in a rig with short access to its
 * parts. EntryContent holds one entry's data, popupScene writes it into a ButtonRouteInfo node
 * beside one shared popup, and PopupRig loads the scene, stores the language and runs the first
 * frames. After that open() hands an entry to the panel and runs the frame that builds it. Objects
 * refer to each other by path, so the path constants and the node names in popupScene have to
 * change together.
 */
#pragma once
// A main canvas with information buttons and the shared information popup laid out as the demo
// menu lays it out: pages under the top of their container, pictures from its left, three 360
// buttons.

#include <string>
#include <vector>

#include "content/button_route_info.h"
#include "content/info_panel_manager.h"
#include "content_rig.h"
#include "viewer/button_image_control.h"

namespace tg::contenttest {

// The arrays belong together by index: gapsY with the pages, gapsX with the slides, names with the
// faces. Nothing here checks their lengths, which lets a test pass arrays that do not match. A map
// link and an index of 7 are present unless a test replaces them.
struct EntryContent {
  int indexInfo = 7;
  std::vector<std::string> th;
  std::vector<std::string> en;
  std::vector<std::string> slides;
  std::vector<std::string> faces;
  std::vector<float> gapsY;
  std::vector<float> gapsX;
  std::vector<std::string> names;
  std::string map = "geo:14.09,99.30";
  // English pictures with their captions, when the entry has them.
  std::vector<std::string> slidesEN;
  std::vector<std::string> facesEN;
};

// Full paths from the canvas down. They serve both as references inside the scene and as lookups
// in the tests.
constexpr const char* kPopup = "MainCanvas/PopupInfo";
constexpr const char* kContentInfo = "MainCanvas/PopupInfo/InfoView/ContentInfo";
constexpr const char* kContentImage = "MainCanvas/PopupInfo/ImageView/ContentImage";
constexpr const char* kBarInfo = "MainCanvas/PopupInfo/InfoView/ScrollbarInfo";
constexpr const char* kBarImage = "MainCanvas/PopupInfo/ImageView/ScrollbarImage";
constexpr const char* kPre = "MainCanvas/PopupInfo/ButtonPre";
constexpr const char* kNext = "MainCanvas/PopupInfo/ButtonNext";
constexpr const char* kBlockImage = "MainCanvas/BlockImage";
constexpr const char* kBlackCover = "MainCanvas/BlackCover";
// Has to match the node name given in popupScene, since the entry's click handler is addressed by
// this path.
inline std::string entryPath(int i) {
  return "MainCanvas/Entry" + std::to_string(i);
}
inline std::string button360Path(int k) {
  return std::string(kPopup) + "/Buttons360/Button360_" + std::to_string(k);
}

// Template sizes: pages 1000x400 ("blank_page"), pictures 900x500.
inline json popupScene(const std::vector<EntryContent>& entries) {
  // Collects the children of the canvas: the click sound, the entries, the popup, and then the
  // full-screen images that start hidden.
  Objects kids;
  kids.push_back(node("Click", {{{"type", "AudioSource"}, {"clip", "click"}}}));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const EntryContent& e = entries[i];
    const std::string path = entryPath(static_cast<int>(i));
    // The keys are the ones the component reads, and their spelling counts: the panorama names go
    // in as "nameIamge360" and reach the panel as nameImage360. Entries stand 200 apart with a
    // height of 150, so entry 0 is at y = 700 and entry 1 at 500, and they do not overlap.
    kids.push_back(node("Entry" + std::to_string(i),
                        {image("entry"),
                         {{"type", "ButtonRouteInfo"},
                          {"indexInfo", e.indexInfo},
                          {"indexRoute", 0},
                          {"popupInfo", kPopup},
                          {"soundButton", "MainCanvas/Click"},
                          {"spriteInfoTH", e.th},
                          {"spriteInfoEN", e.en},
                          {"spriteSlideShow", e.slides},
                          {"spriteButton", e.faces},
                          {"positionYInfoPopup", e.gapsY},
                          {"positionXImageSlideShow", e.gapsX},
                          {"nameIamge360", e.names},
                          {"pathMap", e.map},
                          {"spriteSlideShowEN", e.slidesEN},
                          {"spriteButtonEN", e.facesEN}},
                         onClick(path, "ButtonRouteInfo", "OnButtonInfo")},
                        {}, rectBox(0, 700 - 200 * static_cast<float>(i), 400, 150)));
  }
  const std::string p = kPopup;
  // The three buttons start hidden, so a visible one was switched on by the panel or by the test.
  // At x = -330, 0 and 330 with a width of 300 they leave gaps of 30.
  Objects buttons;
  for (int k = 0; k < 3; ++k)
    buttons.push_back(node("Button360_" + std::to_string(k),
                           {image("face"),
                            onClick(button360Path(k), "ButtonImageControl", "OnButton360"),
                            {{"type", "ButtonImageControl"}, {"blackImage", kBlackCover}}},
                           {}, rectBox(-330 + 330 * static_cast<float>(k), 0, 300, 150), false));
  // The popup starts hidden, and so do both templates. PageTemplate is anchored and pivoted at the
  // top centre, so pages go down with negative y; ImageTemplate is anchored at the left middle, so
  // pictures go right with positive x. The containers start with no length in their scrolling
  // direction and get it from the panel. The bars begin at the values that stand for the start: 1
  // for the pages and 0 for the pictures.
  json popup =
      node("PopupInfo",
           {image("popup"),
            {{"type", "InfoPanelManager"},
             {"infoIm", p + "/InfoView/ContentInfo/PageTemplate"},
             {"image2D", p + "/ImageView/ContentImage/ImageTemplate"},
             {"contentInfo", kContentInfo},
             {"contentImage", kContentImage},
             {"scrollbarImage", kBarImage},
             {"scrollbarInfo", kBarInfo},
             {"buttonPre", kPre},
             {"buttonNext", kNext},
             {"button360", {button360Path(0), button360Path(1), button360Path(2)}}}},
           {node("InfoView", {{{"type", "Image"}, {"raycastTarget", false}}},
                 {node("ContentInfo", {},
                       {node("PageTemplate", {image("blank_page")}, {},
                             rectBox(0, 0, 1000, 400, {0.5f, 1}, {0.5f, 1}), false)},
                       {{"anchorMin", {0, 1}},
                        {"anchorMax", {1, 1}},
                        {"pivot", {0.5, 1}},
                        {"pos", {0, 0}},
                        {"size", {0, 0}}}),
                  node("ScrollbarInfo", {image(), {{"type", "ScrollBar"}, {"value", 1}}}, {},
                       rectBox(510, 0, 16, 880))},
                 rectBox(0, 320, 1040, 880)),
            node("ImageView", {{{"type", "Image"}, {"raycastTarget", false}}},
                 {node("ContentImage", {},
                       {node("ImageTemplate", {image("blank_photo")}, {},
                             rectBox(0, 0, 900, 500, {0, 0.5f}, {0, 0.5f}), false)},
                       rectBox(0, 0, 0, 500, {0, 0.5f}, {0, 0.5f})),
                  node("ScrollbarImage",
                       {image(), {{"type", "ScrollBar"}, {"value", 0}, {"vertical", false}}}, {},
                       rectBox(0, -260, 900, 16))},
                 rectBox(0, -420, 900, 500)),
            node("ButtonPre", {image("prev"), onClick(p, "InfoPanelManager", "PrevImage")}, {},
                 rectBox(-495, -420, 80, 160)),
            node("ButtonNext", {image("next"), onClick(p, "InfoPanelManager", "NextImage")}, {},
                 rectBox(495, -420, 80, 160)),
            node("Buttons360", {}, buttons, rectBox(0, -800, 1040, 150))},
           stretched(), false);
  kids.push_back(popup);
  kids.push_back(node("BlockImage", {image()}, {}, stretched(), false));
  kids.push_back(node("BlockObj", {image()}, {}, stretched(), false));
  kids.push_back(node("BlackCover", {image()}, {}, stretched(), false));
  json canvas = node("MainCanvas",
                     {{{"type", "Canvas"}},
                      {{"type", "CanvasManager"},
                       {"soundButton", "MainCanvas/Click"},
                       {"blockObj", "MainCanvas/BlockObj"},
                       {"popupInfo", kPopup},
                       {"blockImage", kBlockImage}}},
                     kids, stretched());
  canvas["tag"] = "MainCanvas";
  return json::array({canvas});
}

// Sizes of the sprites the scene itself uses. blank_page and blank_photo have the same sizes as
// their templates, 1000x400 and 900x500.
inline std::map<std::string, Vec2> basicSprites() {
  return {{"blank_page", {1000, 400}}, {"blank_photo", {900, 500}}, {"face", {300, 150}},
          {"entry", {400, 150}},       {"popup", {1080, 1920}},     {"prev", {80, 160}},
          {"next", {80, 160}}};
}

// The scene with the given entries, started and past the menu's cover, in the given language.
struct PopupRig {
  // A null language leaves the preference unset, which differs from storing an unknown one. The
  // language is stored before the first frame, so code that reads it while starting up finds it.
  PopupRig(const std::vector<EntryContent>& entries, std::map<std::string, Vec2> sprites,
           const char* language)
      : rig(popupScene(entries), withBasics(std::move(sprites))) {
    if (language) rig.prefs.values["language"] = std::string(language);
    rig.frames(7);
  }
  static std::map<std::string, Vec2> withBasics(std::map<std::string, Vec2> s) {
    // emplace keeps a size that is already present, so a test can give one of the basic sprites
    // another size.
    for (const auto& [k, v] : basicSprites()) s.emplace(k, v);
    return s;
  }
  InfoPanelManager& panel() { return rig.get<InfoPanelManager>(kPopup); }
  // Needs i to be below the number of entries given to the constructor, as the object is looked up
  // by its path.
  ButtonRouteInfo& entry(int i = 0) { return rig.get<ButtonRouteInfo>(entryPath(i)); }
  // Opens entry i without the slide and runs the frame at whose end it is built.
  void open(int i = 0) {
    // The call alone does not build the pages; they exist after the frame. Calling open() again
    // without DestroyImage adds to what is there.
    entry(i).OnButtonInfoWithoutAnimation();
    rig.frames(1);
  }
  RectTransform& rectOf(std::string_view path) {
    // Returns a reference into the scene, so a test can keep it and watch the rectangle move from
    // frame to frame. An object without a rectangle ends the test with the path in the message.
    RectTransform* r = rig.at(path).rect();
    if (r == nullptr) throw std::runtime_error(std::string(path) + " has no rectangle");
    return *r;
  }
  Rig rig;
};

}  // namespace tg::contenttest
