#pragma once
// The guide scene: at creation it picks the guide to play (the pin just tapped on the map, or
// the general guide at index 16 when the visitor came by the guide popup) in the stored
// language; 1 s after the start the character plays; after the talk it falls into an idle
// section that repeats until the visitor leaves.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/reflect.h"
#include "platform/routine.h"
#include "platform/timeline.h"

namespace tg {

class TimelineControl : public Component {
 public:
  static constexpr std::string_view kTypeName = "TimelineControl";
  static void describe(TypeBuilder<TimelineControl>& t);

  static constexpr std::size_t kGeneralGuide = 16;
  static constexpr double kPlayDelay = 1.0;

  std::vector<std::string> timelinesTH;
  std::vector<std::string> timelinesEN;
  std::vector<float> timeEndTimeline;
  std::vector<float> timeEndTimelineEN;
  Ref<TimelinePlayer> tavoModel;
  bool isEndState = false;
  bool isLoop = false;
  float timeEndState = 0;
  float timeIdleState = 0;
  float timeLoopState = 0;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

  void OnButtonBack();
  Routine DelayPlayTimeline();

 private:
  void Choose(std::size_t index, bool general, bool& generalMissingLogged);
};

// Runs several handlers for one button press, in order: the scene's way of giving a button a
// second action (the guide's back button records the visit's end, then leaves the scene).
class ClickChain : public Component {
 public:
  static constexpr std::string_view kTypeName = "ClickChain";
  static void describe(TypeBuilder<ClickChain>& t);

  std::vector<HandlerBinding> onClick;

  void OnButtonClick();
};

}  // namespace tg
