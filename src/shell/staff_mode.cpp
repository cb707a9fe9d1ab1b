/*
 * Keeps staff mode as one stored preference shared by two components: StaffSwitch flips and saves
 * it, StaffTools reads it once, when created. A flip therefore leaves objects already handled by a
 * StaffTools as they are and shows only when one is next created. The switch follows a press from
 * start to release and runs its notice's countdown in the same frame call.
 */
#include "shell/staff_mode.h"

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/services.h"
#include "platform/ui_raycast.h"
#include "shell/language.h"
#include "shell/stored_keys.h"

namespace tg {

void StaffTools::describe(TypeBuilder<StaffTools>& t) {
  t.field("staffOnly", &StaffTools::staffOnly);
}

void StaffTools::onCreate() {
  if (stored::staffMode(context().prefs)) return;
  for (GameObject& o : staffOnly)
    if (o) o.setActive(false);
}

void StaffSwitch::describe(TypeBuilder<StaffSwitch>& t) {
  t.field("holdSeconds", &StaffSwitch::holdSeconds)
      .field("notice", &StaffSwitch::notice)
      .field("noticeSeconds", &StaffSwitch::noticeSeconds)
      .field("noticeOnTH", &StaffSwitch::noticeOnTH)
      .field("noticeOnEN", &StaffSwitch::noticeOnEN)
      .field("noticeOffTH", &StaffSwitch::noticeOffTH)
      .field("noticeOffEN", &StaffSwitch::noticeOffEN)
      .field("soundClick", &StaffSwitch::soundClick);
}

void StaffSwitch::onFrame() {
  const Input& in = context().input;
  const bool finger = in.touchCount() > 0;
  const bool began = finger ? in.touch(0).phase == TouchPhase::Began : in.mouseButtonPressed();
  const bool released = finger ? in.touch(0).phase == TouchPhase::Ended : in.mouseButtonReleased();
  if (began) {
    // Only a press that lands on this zone itself (or what lies on it) counts.
    const UiRaycast* ui = context().services.find<UiRaycast>();
    GameObject hit =
        ui ? ui->objectAt(finger ? in.touch(0).position : in.pointerPosition()) : GameObject{};
    while (hit && hit != gameObject()) hit = hit.parent();
    // The climb ends at this object or runs out of parents, so a valid hit means the press began
    // in the zone.
    pressedHere_ = hit.valid();
  }
  if (released && pressedHere_) {
    // Cleared on release whatever the outcome, so a drag or a short press cannot count towards the
    // next one.
    pressedHere_ = false;
    // Timed by the press's own events, so slow frames neither lengthen nor shorten it.
    if (!in.pointerDragged() && in.pressDuration() >= holdSeconds) Toggle();
  }
  if (noticeLeft_ > 0) {
    noticeLeft_ -= context().clock.deltaTime();
    if (noticeLeft_ <= 0 && notice) notice->gameObject().setActive(false);
  }
}

void StaffSwitch::Toggle() {
  Prefs& prefs = context().prefs;
  const bool on = !stored::staffMode(prefs);
  prefs.setInt(stored::kStaffMode, on ? 1 : 0);
  prefs.save();
  if (AudioSource* s = soundClick.get()) s->play();
  Text* text = notice.get();
  if (!text) return;
  // With no stored language the optional is empty and unequal to TH, so the notice falls back to
  // English.
  const bool thai = StoredLanguage(prefs) == Translate::TH;
  text->text = on ? (thai ? noticeOnTH : noticeOnEN) : (thai ? noticeOffTH : noticeOffEN);
  text->gameObject().setActive(true);
  noticeLeft_ = noticeSeconds;
}

}  // namespace tg
