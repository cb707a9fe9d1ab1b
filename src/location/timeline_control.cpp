#include "location/timeline_control.h"

#include "platform/log.h"
#include "platform/prefs.h"
#include "shell/language.h"

namespace tg {

void TimelineControl::describe(TypeBuilder<TimelineControl>& t) {
  t.field("timelinesTH", &TimelineControl::timelinesTH)
      .field("timelinesEN", &TimelineControl::timelinesEN)
      .field("timeEndTimeline", &TimelineControl::timeEndTimeline)
      .field("timeEndTimelineEN", &TimelineControl::timeEndTimelineEN)
      .field("tavoModel", &TimelineControl::tavoModel)
      .field("isEndState", &TimelineControl::isEndState)
      .field("isLoop", &TimelineControl::isLoop)
      .field("timeEndState", &TimelineControl::timeEndState)
      .field("timeIdleState", &TimelineControl::timeIdleState)
      .field("timeLoopState", &TimelineControl::timeLoopState)
      .handler("OnButtonBack", &TimelineControl::OnButtonBack);
}

void TimelineControl::Choose(std::size_t index, bool general, bool& generalMissingLogged) {
  const auto language = StoredLanguage(context().prefs);
  if (!language) return;
  const bool th = *language == Translate::TH;
  const auto& assets = th ? timelinesTH : timelinesEN;
  const auto& ends = th ? timeEndTimeline : timeEndTimelineEN;
  // Only entries that both lists of the language hold are read.
  if (index >= assets.size() || index >= ends.size()) {
    if (general && !generalMissingLogged) {
      generalMissingLogged = true;
      context().log.write(
          "Error: " + gameObject().path() + ": TimelineControl: no general guide (" +
          std::string(th ? "timelinesTH/timeEndTimeline" : "timelinesEN/timeEndTimelineEN") +
          " hold no entry 16); the scene's own timeline plays");
    } else if (!general) {
      context().log.write("Error: " + gameObject().path() + ": TimelineControl: no guide " +
                          std::to_string(index) + " in " + (th ? "Thai" : "English") +
                          "; the scene's own timeline plays");
    }
    return;
  }
  if (TimelinePlayer* player = tavoModel.get()) player->setAsset(assets[index]);
  timeEndState = ends[index];
}

void TimelineControl::onCreate() {
  Prefs& prefs = context().prefs;
  bool generalMissingLogged = false;
  for (std::size_t i = 0; i < timelinesTH.size(); ++i) {
    const std::string number = std::to_string(i);
    const std::string key = stored::pinKey(number);
    if (prefs.getString(key) == number) {
      context().log.write("Pin: " + number);
      Choose(i, false, generalMissingLogged);
      prefs.setString(key, "null");
    } else if (prefs.getString(stored::kVGuide) == "Open") {
      Choose(kGeneralGuide, true, generalMissingLogged);
      prefs.setInt(stored::kPopupVGuide, 1);
      prefs.save();
    }
  }
}

void TimelineControl::onStart() {
  start(DelayPlayTimeline());
}

Routine TimelineControl::DelayPlayTimeline() {
  co_await seconds(kPlayDelay);
  // The reference is resolved after the wait, since the player's object may be destroyed during
  // it.
  if (TimelinePlayer* player = tavoModel.get()) player->play();
}

void TimelineControl::onFrame() {
  TimelinePlayer* player = tavoModel.get();
  if (!player) return;
  // isEndState is not cleared here, so this jump happens once. With end 20, idle 22 and loop 30,
  // playback skips from 20 to 22, then returns from 30 to 22.
  if (player->time() >= static_cast<double>(timeEndState) && !isEndState) {
    isEndState = true;
    player->setTime(timeIdleState);
    player->play();
  }
  if (player->time() >= static_cast<double>(timeLoopState) && !isLoop) {
    isLoop = true;
    player->setTime(timeIdleState);
    player->play();
  }
  // Exact equality can work because both jumps set this very value and float widens to double
  // without rounding.
  if (player->time() == static_cast<double>(timeIdleState) && isLoop) isLoop = false;
}

void TimelineControl::OnButtonBack() {
  Prefs& prefs = context().prefs;
  prefs.setString(stored::kVGuide, "Close");
  prefs.save();
}

void ClickChain::describe(TypeBuilder<ClickChain>& t) {
  t.field("onClick", &ClickChain::onClick).handler("OnButtonClick", &ClickChain::OnButtonClick);
}

void ClickChain::OnButtonClick() {
  // A copy: a handler may load a scene or change this list.
  const std::vector<HandlerBinding> handlers = onClick;
  for (const HandlerBinding& h : handlers) h.invoke();
}

}  // namespace tg
