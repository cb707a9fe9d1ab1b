#pragma once
// The controller of the 360 viewer: the panorama named by "NameImage" in the skybox, the three
// viewing modes (drag, gyroscope, headset), the gaze fills of the headset buttons, the way back to
// the main menu and the first-visit tutorial overlay.

#include <optional>
#include <string>
#include <vector>

#include "platform/material.h"
#include "platform/reflect.h"
#include "platform/ui.h"
#include "viewer/camera_rotate.h"

namespace tg {

class DemoSceneManager : public Component {
 public:
  static constexpr std::string_view kTypeName = "DemoSceneManager";
  static void describe(TypeBuilder<DemoSceneManager>& t);

  // The values are also positions in the name list of EnumNames below, so both must keep the same
  // order.
  enum class ModeCamera : std::int32_t { vr = 0, gyro = 1, rotate = 2 };

  Ref<CameraRotate> cameraRotate;
  GameObject cameraTouchRotate;
  GameObject cameraVR;
  GameObject inputPointer;
  // The black full-screen cover shown before the viewer hands back to the main menu.
  GameObject blackIamge;
  GameObject blockDark;
  GameObject blockLight;
  GameObject handTutorial;
  GameObject buttonNextStep;
  GameObject buttonGyroOff;
  GameObject buttonGyroOn;
  GameObject buttonVR;
  std::vector<GameObject> stepTutorialTextTH;
  std::vector<GameObject> stepTutorialTextEN;
  Ref<Canvas> canvasVR;
  Ref<Canvas> canvasUI;
  Ref<Image> LoadImageViewTH;
  Ref<Image> LoadImageViewEN;
  Ref<Image> LoadImageExitTH;
  Ref<Image> LoadImageExitEN;
  std::vector<Texture> myTexture;
  std::vector<float> rotationSkybox;
  // What each panorama of myTexture shows, by index, in Thai and English ("Moon Cave · Great
  // hall"), and the text element that names the one in the sky; optional.
  std::vector<std::string> nameImageTH;
  std::vector<std::string> nameImageEN;
  GameObject textNameImage;
  ModeCamera modeCamera = ModeCamera::rotate;
  // The step now shown, counted from 0 and raised by each press of the next button.
  std::int32_t indexTutorial = 0;
  bool isSupportGyro = false;
  // The gaze fill started last, and the one that OutCursorButton stops.
  RoutineId coroutine;

  void onStart() override;
  void onFrame() override;

  void SwitchMode(const std::string& nameModeCamera);
  void OnButtonBack();
  void OnButtonNextStepTutorial();
  // Shows the panorama STEP places on in myTexture (wrapping round) and names it, so that every
  // panorama can be reached from the viewer; it is stored as "NameImage" for the next visit.
  void OnButtonNextImage(std::int32_t step);
  void CursorButtonView();
  void CursorButtonExit();
  void OutCursorButton();

  Routine LoadDevice(std::string newDevice, bool enable);
  Routine DelayLoadMode(bool enablePointer, bool enableGyro);
  Routine DelayPionter();
  Routine DelayLoadScene();
  Routine AnimationLoading(Ref<Image> loadImage, float start, float target, float duration,
                           bool isBack);

 private:
  void selectPanorama();
  // Puts myTexture[i] in the sky turned by its rotation.
  void showPanorama(std::size_t i);
  // The caption of the panorama in the sky, in the stored language.
  void nameShownPanorama();
  // The panorama in the sky, as an index of myTexture; none before one was chosen.
  std::optional<std::size_t> shown_;
  void setUpTutorial();
  void setMode(ModeCamera mode);
  std::int32_t tutorialSteps() const;
};

template <>
struct EnumNames<DemoSceneManager::ModeCamera> {
  static constexpr std::string_view kName = "ModeCamera";
  static const std::vector<std::string>& names() {
    static const std::vector<std::string> n{"vr", "gyro", "rotate"};
    return n;
  }
};

}  // namespace tg
