/*
 * Drives the viewer scene frame by frame in a test rig and checks what it shows, logs and stores
 * after an input. Each test, and each row of a table that sets up its own options, builds a fresh
 * Rig, so nothing carries over. Frames stand for time at 60 to the second, and a delay is pinned
 * by checking just before and just after the frame on which the change is due. The gaze tests need
 * a fixed order: headsetMode enters vr with the eye blind, lookAt aims it and lets it see, and the
 * next frame picks the target.
 */
#include <gtest/gtest.h>

#include "viewer_rig.h"

namespace tg::viewertest {
namespace {

using Mode = DemoSceneManager::ModeCamera;

// [SECTION] Panorama selection

TEST(DemoSceneManager, PanoramaNamedByTheStoreFillsTheSkybox) {
  struct Case {
    const char* name;
    const char* nameImage;
    std::vector<detail::FieldOverride> overrides;
    const char* texture;
    float rotation;
    long complaints;
  };
  // The twin row puts one name at indexes 0 and 2 and expects rotation 30, the entry at index 2; a
  // search that stopped at the first match would give 10. The last row cuts the rotations down to
  // one entry and expects both the fallback of 0 and one logged complaint.
  const Case cases[] = {
      {"the third texture", "pano_tham_phra_chan", {}, "pano_tham_phra_chan", 180, 0},
      {"no key keeps the scene's skybox", nullptr, {}, "pano_huai_sai_ngam", 0, 0},
      {"an unknown name keeps the scene's skybox", "pano_nowhere", {}, "pano_huai_sai_ngam", 0, 0},
      {"the later of two equal names wins",
       "twin",
       {{"DemoSceneManager", "myTexture", R"(["twin", "other", "twin"])"},
        {"DemoSceneManager", "rotationSkybox", "[10, 20, 30]"}},
       "twin",
       30,
       0},
      {"a texture without a rotation entry turns by 0",
       "pano_khao_mek_lom",
       {{"DemoSceneManager", "rotationSkybox", "[10]"}},
       "pano_khao_mek_lom",
       0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RigOptions o;
    o.nameImage = c.nameImage;
    o.overrides = c.overrides;
    Rig rig(o);
    EXPECT_EQ(rig.sky().texture("_Tex").name, c.texture);
    EXPECT_EQ(rig.sky().getFloat("_Rotation"), c.rotation);
    const long complaints = rig.logged(lineStartsWith("Error: rotationSkybox"));
    EXPECT_EQ(complaints, c.complaints);
  }
}

// [SECTION] Viewing modes

TEST(DemoSceneManager, StartsInDragModeWithEmptyFillsAndNoHeadset) {
  Rig rig;
  auto& m = rig.manager();
  EXPECT_EQ(m.modeCamera, Mode::rotate);
  EXPECT_TRUE(rig.shown("CanvasUI"));
  EXPECT_FALSE(rig.shown("CanvasVR"));
  for (auto* fill :
       {&m.LoadImageViewTH, &m.LoadImageViewEN, &m.LoadImageExitTH, &m.LoadImageExitEN})
    EXPECT_EQ((*fill)->fillAmount, 0);
  // The device and the cameras follow a mode one frame after the canvases, so they are read after
  // a frame.
  rig.frames(1);
  EXPECT_FALSE(rig.engine().context().headset.enabled());
  EXPECT_TRUE(rig.shown("CameraTouchRotate"));
  EXPECT_FALSE(rig.shown("CameraVR"));
  EXPECT_EQ(rig.engine().context().app.targetFrameRate(), 60);
}

struct ModeRow {
  const char* text;
  Mode mode;
  bool headset;
  const char* device;
  bool vrCanvas;
  bool touchCamera;
  bool vrCamera;
  bool gaze;
  bool reticle;
  bool gyroDrive;
  bool mesh;
};

// gyro and vr both show CameraVR. What tells them apart is the headset, the canvas, the gaze
// parts, and gyroDrive, which is set for gyro alone.
const ModeRow kModes[] = {
    {"rotate", Mode::rotate, false, "", false, true, false, false, false, false, false},
    {"gyro", Mode::gyro, false, "", false, false, true, false, false, true, false},
    {"vr", Mode::vr, true, "Cardboard", true, false, true, true, true, false, true},
};

// Counted from the switch, the cameras and the device are due on frame 1, the reticle and the
// gyroscope drive on frame 61, and the mesh on frame 121. The steps of 1, 59, 1, 59 and 1 frames
// stop on both sides of the two later changes.
TEST(DemoSceneManager, SwitchModeFollowsTheModeTableWithItsDelays) {
  for (const ModeRow& row : kModes) {
    SCOPED_TRACE(row.text);
    Rig rig;
    // Start-up settles its own cameras and device first, so that the counts below belong to the
    // switch alone.
    rig.frames(2);
    auto& m = rig.manager();
    const GameObject reticle = rig.at("CameraVR/GazeReticle");
    auto* mesh = reticle.get<MeshRenderer>();
    auto* gaze = rig.at("InputPointer").get<GazeInputModule>();
    m.SwitchMode(row.text);
    // The mode and the canvases change at once.
    EXPECT_EQ(m.modeCamera, row.mode);
    EXPECT_EQ(rig.shown("CanvasVR"), row.vrCanvas);
    EXPECT_EQ(rig.shown("CanvasUI"), !row.vrCanvas);
    // The device, the cameras and the gaze one frame later.
    rig.frames(1);
    auto& headset = rig.engine().context().headset;
    EXPECT_EQ(headset.enabled(), row.headset);
    EXPECT_EQ(headset.loadedDevice(), row.device);
    EXPECT_EQ(rig.shown("CameraTouchRotate"), row.touchCamera);
    EXPECT_EQ(rig.at("CameraTouchRotate").get<Camera>()->enabled, row.touchCamera);
    EXPECT_EQ(rig.shown("CameraVR"), row.vrCamera);
    EXPECT_EQ(gaze->enabled, row.gaze);
    EXPECT_TRUE(Turned(rig.at("CameraTouchRotate").worldRotation(), Quat::identity()));
    // The reticle and the gyroscope drive 1 s after that.
    rig.frames(59);
    // In the rotate row CameraVR is hidden, so activeSelf is used to read the reticle's own flag,
    // whatever its parent does. One frame short of the second, nothing may have changed yet in any
    // row.
    EXPECT_FALSE(reticle.activeSelf());
    EXPECT_FALSE(rig.first<CameraRotate>().gyroMode);
    rig.frames(1);
    EXPECT_EQ(reticle.activeSelf(), row.reticle);
    EXPECT_EQ(rig.first<CameraRotate>().gyroMode, row.gyroDrive);
    // The reticle's mesh 2 s after the device.
    rig.frames(59);
    EXPECT_FALSE(mesh->enabled);
    rig.frames(1);
    EXPECT_EQ(mesh->enabled, row.mesh);
  }
}

// The viewer's arrows step through every panorama, round from the last to the first, naming
// each in the stored language; the choice is stored for the next visit.
TEST(DemoSceneManager, ArrowsStepThroughThePanoramasAndNameThem) {
  RigOptions o;
  o.language = "TH";
  o.nameImage = "pano_huai_sai_ngam";
  // Two panoramas are enough to see both wraps. The three lists are matched by index, so they must
  // keep the same order and length.
  o.overrides = {
      {"DemoSceneManager", "myTexture", R"(["pano_huai_sai_ngam", "pano_khao_mek_lom"])"},
      {"DemoSceneManager", "rotationSkybox", "[10, 20]"},
      {"DemoSceneManager", "nameImageTH", R"(["น้ำตก", "ยอดเขา"])"}};
  Rig rig(o);
  const auto caption = [&] { return rig.at("CanvasUI/Caption/Text").get<Text>()->text; };
  EXPECT_EQ(caption(), "น้ำตก");
  struct Step {
    int step;
    const char* texture;
    float rotation;
    const char* caption;
  };
  // From index 0, +1 goes to 1, +1 again wraps to 0, and -1 wraps back to 1. The steps share one
  // rig, so each starts where the one before ended.
  for (const Step& s :
       {Step{1, "pano_khao_mek_lom", 20, "ยอดเขา"}, Step{1, "pano_huai_sai_ngam", 10, "น้ำตก"},
        Step{-1, "pano_khao_mek_lom", 20, "ยอดเขา"}}) {
    rig.manager().OnButtonNextImage(s.step);
    EXPECT_EQ(rig.sky().texture("_Tex").name, s.texture);
    EXPECT_EQ(rig.sky().getFloat("_Rotation"), s.rotation);
    EXPECT_EQ(caption(), s.caption);
    // What is stored is the texture's name and not the caption, so the choice does not depend on
    // the language.
    EXPECT_EQ(rig.session->store().getString("NameImage"), s.texture);
  }
}

TEST(DemoSceneManager, UnknownModeTextChangesNothing) {
  Rig rig;
  rig.frames(2);
  // The count is taken after start-up, so that equal counts at the end mean the call caused no
  // traced event, not even a delayed one. "VR" differs from a known mode only in case, and 90
  // frames outlast both the one-frame and the 1 s delays.
  const std::size_t events = rig.trace.events().size();
  rig.manager().SwitchMode("VR");
  rig.frames(90);
  EXPECT_EQ(rig.manager().modeCamera, Mode::rotate);
  EXPECT_TRUE(rig.shown("CanvasUI"));
  EXPECT_EQ(rig.trace.events().size(), events);
}

TEST(DemoSceneManager, RotateAgainFacesAheadButKeepsTheDragAngles) {
  Rig rig(plainDrive());
  rig.frames(2);
  rig.drag({0, 540}, {480, 540});
  auto& drag = rig.first<CameraTouchRotate>();
  // A drag of 480 pixels turns by 45 degrees here. This is an ASSERT because the later angles are
  // reckoned from it.
  ASSERT_NEAR(drag.xAngle, 45, 1e-3);
  rig.manager().SwitchMode("rotate");
  rig.frames(1);
  EXPECT_TRUE(Turned(rig.at("CameraTouchRotate").worldRotation(), Quat::identity()));
  EXPECT_NEAR(drag.xAngle, 45, 1e-3);
  // The camera faces ahead again but the stored angle is still 45, so an equal drag ends at 45 +
  // 45 = 90. Had the switch cleared the angle, it would end at 45.
  rig.drag({0, 540}, {480, 540});
  EXPECT_NEAR(drag.xAngle, 90, 1e-3);
}

// The headset button goes together with the two gyro buttons, while the way back stays.
TEST(DemoSceneManager, WithoutAGyroscopeOnlyDragModeIsOffered) {
  RigOptions o;
  o.gyroscope = false;
  Rig rig(o);
  EXPECT_FALSE(rig.manager().isSupportGyro);
  for (const char* b : {"CanvasUI/ButtonGyroOff", "CanvasUI/ButtonGyroOn", "CanvasUI/ButtonVR"})
    EXPECT_FALSE(rig.shown(b)) << b;
  EXPECT_TRUE(rig.shown("CanvasUI/ButtonBack"));
}

TEST(DemoSceneManager, BackKeyCoversTurnsUprightThenLoadsTheMenu) {
  Rig rig;
  rig.frames(2);
  rig.engine().input().push({detail::InputEvent::Type::Back, {}, false});
  rig.frames(1);
  EXPECT_TRUE(rig.shown("CanvasCover/BlackImage"));
  EXPECT_EQ(rig.engine().context().screen.orientation(), Orientation::Portrait);
  // The viewer is still the loaded scene (index 4) while the cover and the upright screen are
  // already in place. The menu (index 1) comes a frame later, so the turn happens behind the
  // cover.
  EXPECT_EQ(rig.engine().currentIndex(), 4);
  rig.frames(1);
  EXPECT_EQ(rig.engine().currentIndex(), 1);
}

// [SECTION] Gaze buttons

// The viewer in headset mode with the gaze input running and the eye on nothing.
void headsetMode(Rig& rig) {
  rig.frames(2);
  rig.manager().SwitchMode("vr");
  // The gaze input starts on the next frame, so the eye must be blinded before it, or that frame
  // could already pick a target.
  rig.engine().gaze().setBlind(true);
  rig.frames(1);
}

// Turns the eye from its own position towards the centre of the object at path and lets it see.
// The target itself changes only when a frame runs afterwards.
void lookAt(Rig& rig, std::string_view path) {
  auto& gaze = rig.engine().gaze();
  const GameObject eye = gaze.eye();
  eye.setWorldRotation(lookRotation(gaze.worldCentre(rig.at(path)) - eye.worldPosition()));
  gaze.setBlind(false);
}

TEST(GazeButtons, ViewButtonFillsForThreeSecondsThenReturnsToDragMode) {
  for (const char* language : {"TH", "EN"}) {
    SCOPED_TRACE(language);
    RigOptions o;
    o.language = language;
    Rig rig(o);
    headsetMode(rig);
    auto& m = rig.manager();
    Image& fill = *(std::string_view(language) == "TH" ? m.LoadImageViewTH : m.LoadImageViewEN);
    Image& other = *(std::string_view(language) == "TH" ? m.LoadImageViewEN : m.LoadImageViewTH);
    // Sets the two buttons the opposite way round from what drag mode shows, so that the checks at
    // the end prove the return resets them.
    m.buttonGyroOn.setActive(true);
    m.buttonGyroOff.setActive(false);
    // Marks the end of the log after the mode switch, so that the comparison covers just the lines
    // the gaze adds, in their exact order.
    const std::size_t logged = rig.log.lines().size();
    lookAt(rig, "CanvasVR/ButtonView");
    rig.frames(1);
    EXPECT_EQ(rig.engine().gaze().target(), rig.at("CanvasVR/ButtonView"));
    EXPECT_EQ(fill.fillAmount, 0);
    const std::vector<std::string> want{"SetGazedAt", "CursorButtonView",
                                        std::string("CursorButtonView ") + language,
                                        "AnimationLoading"};
    EXPECT_EQ(std::vector<std::string>(rig.log.lines().begin() + static_cast<long>(logged),
                                       rig.log.lines().end()),
              want);
    // The frame that picked the target left the fill at 0, and the fill then needs 180 frames: 90
    // give 0.5, 179 are still short of 1, and the 180th switches the mode and empties it.
    rig.frames(90);
    EXPECT_NEAR(fill.fillAmount, 0.5f, 1e-4);
    EXPECT_EQ(other.fillAmount, 0);
    rig.frames(89);
    EXPECT_LT(fill.fillAmount, 1);
    EXPECT_EQ(m.modeCamera, Mode::vr);
    rig.frames(1);
    EXPECT_EQ(m.modeCamera, Mode::rotate);
    EXPECT_EQ(fill.fillAmount, 0);
    EXPECT_TRUE(rig.shown("CanvasUI"));
    EXPECT_TRUE(rig.shown("CanvasUI/ButtonGyroOff"));
    EXPECT_FALSE(rig.shown("CanvasUI/ButtonGyroOn"));
  }
}

TEST(GazeButtons, LookingAwayEmptiesEveryFillAndLookingBackStartsAgain) {
  Rig rig;
  headsetMode(rig);
  auto& m = rig.manager();
  lookAt(rig, "CanvasVR/ButtonView");
  // One frame picks the target and 120 of the 180 filling frames follow, which makes 2/3.
  rig.frames(121);
  ASSERT_NEAR(m.LoadImageViewEN->fillAmount, 2.0f / 3, 1e-4);
  rig.engine().gaze().setBlind(true);
  rig.frames(1);
  EXPECT_EQ(rig.engine().gaze().target(), GameObject{});
  for (auto* fill :
       {&m.LoadImageViewTH, &m.LoadImageViewEN, &m.LoadImageExitTH, &m.LoadImageExitEN})
    EXPECT_EQ((*fill)->fillAmount, 0);
  // The fill had 60 frames to go, so one that kept running unseen would have finished within these
  // 120.
  rig.frames(120);
  EXPECT_EQ(m.LoadImageViewEN->fillAmount, 0);
  EXPECT_EQ(m.modeCamera, Mode::vr);

  lookAt(rig, "CanvasVR/ButtonView");
  rig.frames(1);
  EXPECT_EQ(m.LoadImageViewEN->fillAmount, 0);
  // With the frame that picks the target this makes 180, one short of the end. A fill resumed at
  // 2/3 would have switched the mode long before.
  rig.frames(179);
  EXPECT_EQ(m.modeCamera, Mode::vr);
  rig.frames(1);
  EXPECT_EQ(m.modeCamera, Mode::rotate);
}

TEST(GazeButtons, ExitButtonStaysFullAndLeavesForTheMenu) {
  Rig rig;
  headsetMode(rig);
  auto& m = rig.manager();
  lookAt(rig, "CanvasVR/ButtonExit");
  // One frame picks the target and 180 fill. Unlike the view button, this one is still full at the
  // end; the menu then loads one frame after the cover, as with the back key.
  rig.frames(181);
  EXPECT_EQ(m.LoadImageExitEN->fillAmount, 1);
  EXPECT_TRUE(rig.shown("CanvasCover/BlackImage"));
  EXPECT_EQ(rig.engine().context().screen.orientation(), Orientation::Portrait);
  rig.frames(1);
  EXPECT_EQ(rig.engine().currentIndex(), 1);
}

TEST(GazeButtons, AnotherLanguageStartsNoFill) {
  RigOptions o;
  o.language = "fr";
  Rig rig(o);
  headsetMode(rig);
  lookAt(rig, "CanvasVR/ButtonExit");
  // Longer than the 181 frames a fill needs to complete, so neither a late start nor a slow one is
  // missed.
  rig.frames(200);
  EXPECT_EQ(rig.engine().currentIndex(), 4);
  EXPECT_EQ(rig.logCount("AnimationLoading"), 0u);
}

// [SECTION] Tutorial overlay

TEST(ViewerTutorial, StepsWithAndWithoutAGyroscope) {
  struct Case {
    bool gyroscope;
    const char* language;
    int steps;
    const char* prefix;
  };
  // Without a gyroscope a single step is left. An unknown language still goes through the three
  // steps but shows no text, which the null prefix stands for.
  const Case cases[] = {
      {true, "TH", 3, "CanvasTutorial/StepTH"},
      {true, "EN", 3, "CanvasTutorial/StepEN"},
      {false, "EN", 1, "CanvasTutorial/StepEN"},
      {true, "xx", 3, nullptr},
  };
  const char* const layers[] = {"CanvasTutorial/BlockDark", "CanvasTutorial/BlockLight",
                                "CanvasTutorial/ButtonNextStep"};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.language << (c.gyroscope ? " gyro" : " no gyro"));
    RigOptions o;
    o.gyroscope = c.gyroscope;
    o.language = c.language;
    o.tutorialDone = false;
    Rig rig(o);
    auto& m = rig.manager();
    // Gathers the visible texts of both languages, so that one in the wrong language, or two at
    // once, also fails the comparison.
    auto shownTexts = [&] {
      std::vector<std::string> out;
      for (const auto* list : {&m.stepTutorialTextTH, &m.stepTutorialTextEN})
        for (const GameObject& t : *list)
          if (t.activeInHierarchy()) out.push_back(t.path());
      return out;
    };
    // Each round checks a step before pressing on, so "First" is seen to be absent up to the last
    // press and stored only by it. The hand belongs to step 0 alone.
    for (int k = 0; k < c.steps; ++k) {
      SCOPED_TRACE(k);
      for (const char* l : layers) EXPECT_TRUE(rig.shown(l)) << l;
      EXPECT_EQ(rig.shown("CanvasTutorial/HandTutorial"), k == 0);
      const std::vector<std::string> want =
          c.prefix ? std::vector<std::string>{c.prefix + std::to_string(k)}
                   : std::vector<std::string>{};
      EXPECT_EQ(shownTexts(), want);
      EXPECT_FALSE(rig.session->store().hasKey("First"));
      m.OnButtonNextStepTutorial();
    }
    for (const char* l : layers) EXPECT_FALSE(rig.shown(l)) << l;
    EXPECT_TRUE(shownTexts().empty());
    EXPECT_EQ(rig.session->store().getInt("First"), 1);
  }
}

TEST(ViewerTutorial, LaterVisitShowsNothing) {
  Rig rig;
  EXPECT_FALSE(rig.shown("CanvasTutorial/BlockDark"));
  EXPECT_FALSE(rig.shown("CanvasTutorial/StepEN0"));
  EXPECT_FALSE(rig.shown("CanvasTutorial/ButtonNextStep"));
}

}  // namespace
}  // namespace tg::viewertest
