/*
 * Runs the viewer scene. Start-up picks the panorama and hides the gyroscope and headset buttons
 * when no gyroscope is supported; after that a mode string given to SwitchMode selects drag,
 * gyroscope or headset viewing. SwitchMode records the mode in modeCamera, and the LoadDevice
 * routine reads it a frame later to set the cameras, while further routines finish the pointer
 * after fixed delays. The gaze fill is a routine whose id is kept in coroutine so that looking
 * away can stop it. Panorama, language and tutorial state are read from the stored preferences.
 */
#include "viewer/demo_scene_manager.h"

#include "platform/application.h"
#include "platform/camera.h"
#include "platform/clock.h"
#include "platform/gaze.h"
#include "platform/gyroscope.h"
#include "platform/headset.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "platform/screen.h"
#include "platform/skybox.h"
#include "shell/language.h"
#include "shell/scene_names.h"
#include "viewer/camera_touch_rotate.h"

namespace tg {

namespace {
// Frame times are sums of floating-point steps: 180 frames of 1/60 s are 3 s, whatever the
// rounding of the sum.
constexpr double kTimeSlack = 1e-6;

void show(GameObject o, bool active) {
  o.setActive(active);
}
}  // namespace

// The strings are the names by which fields and handlers are looked up at run time, so they keep
// their exact spelling, "blackIamge" included, even if a member is renamed. shown_ is not
// registered; selectPanorama works it out at start.
void DemoSceneManager::describe(TypeBuilder<DemoSceneManager>& t) {
  t.field("cameraRotate", &DemoSceneManager::cameraRotate)
      .field("cameraTouchRotate", &DemoSceneManager::cameraTouchRotate)
      .field("cameraVR", &DemoSceneManager::cameraVR)
      .field("inputPointer", &DemoSceneManager::inputPointer)
      .field("blackIamge", &DemoSceneManager::blackIamge)
      .field("blockDark", &DemoSceneManager::blockDark)
      .field("blockLight", &DemoSceneManager::blockLight)
      .field("handTutorial", &DemoSceneManager::handTutorial)
      .field("buttonNextStep", &DemoSceneManager::buttonNextStep)
      .field("buttonGyroOff", &DemoSceneManager::buttonGyroOff)
      .field("buttonGyroOn", &DemoSceneManager::buttonGyroOn)
      .field("buttonVR", &DemoSceneManager::buttonVR)
      .field("stepTutorialTextTH", &DemoSceneManager::stepTutorialTextTH)
      .field("stepTutorialTextEN", &DemoSceneManager::stepTutorialTextEN)
      .field("canvasVR", &DemoSceneManager::canvasVR)
      .field("canvasUI", &DemoSceneManager::canvasUI)
      .field("LoadImageViewTH", &DemoSceneManager::LoadImageViewTH)
      .field("LoadImageViewEN", &DemoSceneManager::LoadImageViewEN)
      .field("LoadImageExitTH", &DemoSceneManager::LoadImageExitTH)
      .field("LoadImageExitEN", &DemoSceneManager::LoadImageExitEN)
      .field("myTexture", &DemoSceneManager::myTexture)
      .field("rotationSkybox", &DemoSceneManager::rotationSkybox)
      .field("nameImageTH", &DemoSceneManager::nameImageTH)
      .field("nameImageEN", &DemoSceneManager::nameImageEN)
      .field("textNameImage", &DemoSceneManager::textNameImage)
      .field("modeCamera", &DemoSceneManager::modeCamera)
      .field("indexTutorial", &DemoSceneManager::indexTutorial)
      .field("isSupportGyro", &DemoSceneManager::isSupportGyro)
      .handler("SwitchMode", &DemoSceneManager::SwitchMode)
      .handler("OnButtonBack", &DemoSceneManager::OnButtonBack)
      .handler("OnButtonNextStepTutorial", &DemoSceneManager::OnButtonNextStepTutorial)
      .handler("OnButtonNextImage", &DemoSceneManager::OnButtonNextImage)
      .handler("CursorButtonView", &DemoSceneManager::CursorButtonView)
      .handler("CursorButtonExit", &DemoSceneManager::CursorButtonExit)
      .handler("OutCursorButton", &DemoSceneManager::OutCursorButton);
}

// [SECTION] Scene start and every frame

void DemoSceneManager::onStart() {
  selectPanorama();

  const auto* gyro = context().services.find<Gyroscope>();
  // A missing service and a device without the sensor both count as no support. tutorialSteps
  // reads the result later.
  isSupportGyro = gyro != nullptr && gyro->supported();
  if (!isSupportGyro) {
    show(buttonGyroOff, false);
    show(buttonGyroOn, false);
    show(buttonVR, false);
  }

  setUpTutorial();

  // LoadDevice looks at modeCamera only after waiting a frame, so setting the mode on the next
  // line is still in time, whatever the field held before.
  start(LoadDevice("", false));
  modeCamera = ModeCamera::rotate;

  for (const Ref<Image>* fill :
       {&LoadImageViewTH, &LoadImageViewEN, &LoadImageExitTH, &LoadImageExitEN})
    if (*fill) (*fill)->fillAmount = 0;

  if (canvasVR) show(canvasVR.gameObject(), false);
  if (canvasUI) show(canvasUI.gameObject(), true);
}

// Sets shown_ from the stored name or, if that is absent or matches no texture, from the texture
// already in the sky. The second way only records the index and leaves the sky's texture and
// rotation as they are.
void DemoSceneManager::selectPanorama() {
  Prefs& prefs = context().prefs;
  if (prefs.hasKey(stored::kNameImage)) {
    const std::string name = prefs.getString(stored::kNameImage);
    // Every match is applied: of two textures with one name the later wins.
    for (std::size_t i = 0; i < myTexture.size(); ++i)
      if (myTexture[i].name == name) showPanorama(i);
  }
  if (!shown_) {
    // The scene's own sky: named when it is one of the list.
    const auto* sky = context().services.find<Skybox>();
    const std::string inSky = sky ? sky->material().texture("_Tex").name : std::string();
    // Unlike the loop above, this one ends at the first match, because shown_ is then set.
    for (std::size_t i = 0; i < myTexture.size() && !shown_; ++i)
      if (myTexture[i].name == inSky) shown_ = i;
  }
  nameShownPanorama();
}

void DemoSceneManager::nameShownPanorama() {
  Text* text = textNameImage ? textNameImage.get<Text>() : nullptr;
  if (text == nullptr) return;
  // The stored language may be absent; that compares unequal to TH, so the English names are used.
  const auto& names = StoredLanguage(context().prefs) == Translate::TH ? nameImageTH : nameImageEN;
  // An unknown panorama or a list shorter than myTexture gives an empty caption, not the previous
  // one.
  text->text = shown_ && *shown_ < names.size() ? names[*shown_] : std::string();
}

// i must be below myTexture.size(), which both callers ensure. shown_ is set even without a Skybox
// service, so the caption and the next step still follow the choice.
void DemoSceneManager::showPanorama(std::size_t i) {
  const std::string& name = myTexture[i].name;
  // A rotation table shorter than the texture list must not be read past its end.
  float rotation = 0;
  if (i < rotationSkybox.size()) {
    rotation = rotationSkybox[i];
  } else {
    context().log.write("Error: rotationSkybox has no entry for " + name + "; using 0");
  }
  if (auto* sky = context().services.find<Skybox>()) {
    sky->material().setTexture("_Tex", myTexture[i]);
    sky->material().setFloat("_Rotation", rotation);
  }
  shown_ = i;
}

void DemoSceneManager::OnButtonNextImage(std::int32_t step) {
  if (myTexture.empty()) return;
  // Signed 64-bit arithmetic allows a negative step and keeps from + step from overflowing.
  const auto n = static_cast<std::int64_t>(myTexture.size());
  const std::int64_t from = shown_ ? static_cast<std::int64_t>(*shown_) : 0;
  // The remainder takes the sign of the dividend, so n is added before a second remainder. With 5
  // textures, from 0 and step -1: -1 % 5 is -1, plus 5 is 4, the last one. From 4 and step 7: 11 %
  // 5 is 1, plus 5 is 6, and 6 % 5 is 1.
  const auto next = static_cast<std::size_t>(((from + step) % n + n) % n);
  showPanorama(next);
  Prefs& prefs = context().prefs;
  // The name is stored rather than the index, because selectPanorama searches by name and so does
  // not depend on the order of the list.
  prefs.setString(stored::kNameImage, myTexture[next].name);
  prefs.save();
  nameShownPanorama();
}

void DemoSceneManager::onFrame() {
  Application& app = context().app;
  // Checked on each frame, so a rate changed elsewhere is put back to 60.
  if (app.targetFrameRate() != 60) app.setTargetFrameRate(60);
  if (context().input.backKeyReleased()) start(DelayLoadScene());
}

// [SECTION] Viewing modes

void DemoSceneManager::SwitchMode(const std::string& nameModeCamera) {
  // Names are matched exactly, and any other string changes nothing. Drag and gyroscope viewing
  // make the same LoadDevice call and differ only in the mode it finds.
  if (nameModeCamera == "rotate") {
    start(LoadDevice("", false));
    setMode(ModeCamera::rotate);
  } else if (nameModeCamera == "vr") {
    start(LoadDevice("Cardboard", true));
    setMode(ModeCamera::vr);
  } else if (nameModeCamera == "gyro") {
    start(LoadDevice("", false));
    setMode(ModeCamera::gyro);
  }
}

// Swaps the canvases at once; the cameras follow in LoadDevice a frame later.
void DemoSceneManager::setMode(ModeCamera mode) {
  modeCamera = mode;
  const bool vr = mode == ModeCamera::vr;
  if (canvasVR) show(canvasVR.gameObject(), vr);
  if (canvasUI) show(canvasUI.gameObject(), !vr);
}

// newDevice is taken by value because the routine outlives the call: a reference to the caller's
// temporary string would dangle after a wait.
Routine DemoSceneManager::LoadDevice(std::string newDevice, bool enable) {
  Headset& headset = context().headset;
  headset.loadDevice(newDevice);
  co_await nextFrame();
  headset.setEnabled(enable);

  auto* touchCamera = cameraTouchRotate.get<Camera>();
  auto* drag = cameraTouchRotate.get<CameraTouchRotate>();
  auto* gaze = inputPointer.get<GazeInputModule>();
  auto* reticleMesh = cameraVR.getFirstInChildren<MeshRenderer>(true);
  const GameObject rotateObject = cameraRotate.gameObject();

  // The mode is read here, after the wait, and not when the routine was started, so a change made
  // in between decides which cameras become active.
  switch (modeCamera) {
    // The reticle object is shown after one second by DelayLoadMode, and the mesh under cameraVR
    // after two by DelayPionter.
    case ModeCamera::vr:
      start(DelayLoadMode(true, false));
      show(rotateObject, true);
      if (drag) drag->ResetPostion();
      cameraTouchRotate.setWorldRotation(Quat::identity());
      if (touchCamera) touchCamera->enabled = false;
      show(cameraTouchRotate, false);
      show(cameraVR, true);
      start(DelayPionter());
      if (gaze) gaze->enabled = true;
      break;
    // Uses the same cameraVR object as headset viewing, but with gaze input and the mesh off;
    // DelayLoadMode turns gyroMode on a second later.
    case ModeCamera::gyro:
      start(DelayLoadMode(false, true));
      if (drag) drag->ResetPostion();
      cameraTouchRotate.setWorldRotation(Quat::identity());
      if (touchCamera) touchCamera->enabled = false;
      show(cameraTouchRotate, false);
      cameraVR.setWorldRotation(Quat::identity());
      show(cameraVR, true);
      if (gaze) gaze->enabled = false;
      if (reticleMesh) reticleMesh->enabled = false;
      break;
    // The one mode with the touch camera enabled. cameraVR is turned back to identity before it is
    // hidden, so no old heading is left on it.
    case ModeCamera::rotate:
      start(DelayLoadMode(false, false));
      show(rotateObject, false);
      cameraTouchRotate.setWorldRotation(Quat::identity());
      if (touchCamera) touchCamera->enabled = true;
      show(cameraTouchRotate, true);
      cameraVR.setWorldRotation(Quat::identity());
      show(cameraVR, false);
      if (gaze) gaze->enabled = false;
      if (reticleMesh) reticleMesh->enabled = false;
      break;
  }
}

Routine DemoSceneManager::DelayLoadMode(bool enablePointer, bool enableGyro) {
  co_await seconds(1);
  // Tested after the wait, since the component may have gone during that second.
  if (!cameraRotate) co_return;
  if (auto* reticle = cameraRotate.gameObject().getFirstInChildren<GazeReticle>(true))
    show(reticle->gameObject(), enablePointer);
  cameraRotate->gyroMode = enableGyro;
}

Routine DemoSceneManager::DelayPionter() {
  co_await seconds(2);
  if (auto* mesh = cameraVR.getFirstInChildren<MeshRenderer>(true)) mesh->enabled = true;
}

// The cover stays up until the end of a frame before the screen is turned, so the change of
// orientation happens behind black; one more frame passes before the load.
Routine DemoSceneManager::DelayLoadScene() {
  show(blackIamge, true);
  co_await endOfFrame();
  context().screen.setOrientation(Orientation::Portrait);
  co_await endOfFrame();
  context().scenes.load(scene::kMainMenu);
}

void DemoSceneManager::OnButtonBack() {
  start(DelayLoadScene());
}

// [SECTION] Gaze buttons

void DemoSceneManager::CursorButtonView() {
  Log& log = context().log;
  log.write("CursorButtonView");
  const auto language = StoredLanguage(context().prefs);
  if (!language) return;
  const bool thai = *language == Translate::TH;
  log.write(thai ? "CursorButtonView TH" : "CursorButtonView EN");
  // The fill takes 3 seconds, and its id is kept so that OutCursorButton can stop it. With no
  // stored language nothing is started.
  coroutine = start(AnimationLoading(thai ? LoadImageViewTH : LoadImageViewEN, 0, 1, 3, false));
}

void DemoSceneManager::CursorButtonExit() {
  const auto language = StoredLanguage(context().prefs);
  if (!language) return;
  const bool thai = *language == Translate::TH;
  coroutine = start(AnimationLoading(thai ? LoadImageExitTH : LoadImageExitEN, 0, 1, 3, true));
}

void DemoSceneManager::OutCursorButton() {
  for (const Ref<Image>* fill :
       {&LoadImageViewTH, &LoadImageViewEN, &LoadImageExitTH, &LoadImageExitEN})
    if (*fill) (*fill)->fillAmount = 0;
  // Clearing the fills is not enough: a routine left running would write its value again on the
  // next frame and go on to its action.
  if (coroutine) context().scenes.stopRoutine(coroutine);
}

Routine DemoSceneManager::AnimationLoading(Ref<Image> loadImage, float start, float target,
                                           float duration, bool isBack) {
  context().log.write("AnimationLoading");
  double elapsed = 0;
  // The fill is linear: from 0 to 1 over 3 seconds, an elapsed 1.5 gives 0.5. The loop does not
  // draw the end value itself, so the exact target is written after it.
  while (elapsed + kTimeSlack < duration) {
    if (loadImage)
      loadImage->fillAmount =
          start + (target - start) * static_cast<float>(elapsed / static_cast<double>(duration));
    co_await nextFrame();
    elapsed += context().clock.deltaTime();
  }
  if (loadImage) loadImage->fillAmount = target;
  if (isBack) {
    // this-> is needed because the parameter start hides the member function. The scene change is
    // a routine of its own, so stopping coroutine no longer cancels it.
    this->start(DelayLoadScene());
    co_return;
  }
  SwitchMode("rotate");
  show(buttonGyroOn, false);
  show(buttonGyroOff, true);
  if (loadImage) loadImage->fillAmount = 0;
}

// [SECTION] Tutorial overlay

std::int32_t DemoSceneManager::tutorialSteps() const {
  // Without a gyroscope the count is 1, so the first press ends the tutorial. With one, the Thai
  // list sets the count for both languages.
  return isSupportGyro ? static_cast<std::int32_t>(stepTutorialTextTH.size()) : 1;
}

void DemoSceneManager::setUpTutorial() {
  // Only the presence of the key counts, not its value.
  if (context().prefs.hasKey(stored::kFirst)) return;
  show(blockDark, true);
  show(blockLight, true);
  show(handTutorial, true);
  show(buttonNextStep, true);
  const auto language = StoredLanguage(context().prefs);
  const auto& texts = language == Translate::TH ? stepTutorialTextTH : stepTutorialTextEN;
  // A negative index becomes a huge unsigned value and fails the bound below. With no stored
  // language the overlay appears without a text.
  const auto index = static_cast<std::size_t>(indexTutorial);
  if (language && index < texts.size()) show(texts[index], true);
}

void DemoSceneManager::OnButtonNextStepTutorial() {
  // With a gyroscope and three texts, the first two presses give 1 and 2 and show that text; the
  // third gives 3 and closes the overlay.
  const std::int32_t k = ++indexTutorial;
  if (k < tutorialSteps()) {
    show(handTutorial, false);
    const auto language = StoredLanguage(context().prefs);
    if (!language) return;
    const auto& texts = *language == Translate::TH ? stepTutorialTextTH : stepTutorialTextEN;
    for (std::size_t j = 0; j < texts.size(); ++j) {
      show(texts[j], false);
      if (static_cast<std::int32_t>(j) == k) show(texts[j], true);
    }
    return;
  }
  show(handTutorial, false);
  show(blockDark, false);
  show(blockLight, false);
  show(buttonNextStep, false);
  for (std::size_t j = 0; j < stepTutorialTextEN.size(); ++j) {
    show(stepTutorialTextEN[j], false);
    if (j < stepTutorialTextTH.size()) show(stepTutorialTextTH[j], false);
  }
  context().prefs.setInt(stored::kFirst, 1);
}

}  // namespace tg
