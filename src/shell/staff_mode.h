#pragma once
// Staff mode ("StaffMode" = 1), off for visitors: the tools staff use on the map (its raw
// read-outs, the survey's save button and panel) are shown only then.
//
// StaffTools hides the objects it lists when the scene is created unless staff mode is on,
// and leaves them as the scene made them when it is. StaffSwitch, on a hot zone of the main
// menu (over its title), turns staff mode on or off when a press is held there for
// holdSeconds and let go, and says so for a few seconds in the chosen language.

#include <string>
#include <vector>

#include "platform/reflect.h"
#include "platform/ui.h"

namespace tg {

class StaffTools : public Component {
 public:
  static constexpr std::string_view kTypeName = "StaffTools";
  static void describe(TypeBuilder<StaffTools>& t);

  std::vector<GameObject> staffOnly;

  void onCreate() override;
};

class StaffSwitch : public Component {
 public:
  static constexpr std::string_view kTypeName = "StaffSwitch";
  static void describe(TypeBuilder<StaffSwitch>& t);

  // Long enough that no visitor holds the title by chance.
  float holdSeconds = 5;
  // Where the switch says what it did, and how long it stays.
  Ref<Text> notice;
  float noticeSeconds = 3;
  std::string noticeOnTH, noticeOnEN, noticeOffTH, noticeOffEN;
  Ref<AudioSource> soundClick;

  void onFrame() override;
  // Turns staff mode over and says so.
  void Toggle();

 private:
  bool pressedHere_ = false;
  double noticeLeft_ = 0;
};

}  // namespace tg
