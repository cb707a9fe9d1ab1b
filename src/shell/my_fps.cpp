#include "shell/my_fps.h"

#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "platform/prefs.h"
#include "platform/quality.h"
#include "platform/scenes.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "platform/ui_extra.h"
#include "shell/scene_names.h"
#include "shell/stored_keys.h"

namespace tg {

void MyFPS::describe(TypeBuilder<MyFPS>& t) {
  t.field("fps", &MyFPS::fps).handler("SetQulityLevel", &MyFPS::SetQulityLevel);
}

void MyFPS::onAfterFrame() {
  const double dt = context().clock.unscaledDeltaTime();
  // A frame of no measurable length says nothing about the rate; the last value stays.
  if (dt > 0 && std::isfinite(dt)) fps = static_cast<float>(fps + (1 / dt - fps) * dt / (dt + 0.5));
  const Quality* quality = context().services.find<Quality>();
  // nearbyint rounds a value exactly halfway to the even neighbour.
  char line[48];
  const int n = std::snprintf(line, sizeof line, "%.0f FPS = %d", std::nearbyint(double{fps}),
                              quality ? quality->level() : 0);
  // assign() into the existing text keeps the steady frame free of allocations.
  if (auto* text = gameObject().get<Text>())
    text->text.assign(line, static_cast<std::size_t>(n));
  else if (auto* mesh = gameObject().get<TextMesh>())
    mesh->text.assign(line, static_cast<std::size_t>(n));
}

void MyFPS::SetQulityLevel() {
  Prefs& prefs = context().prefs;
  Quality* quality = context().services.find<Quality>();
  // The first press steps on from the level the meter shows (a launch starts at the platform's
  // own level), not down to 0; later presses go on from the stored choice.
  std::int64_t from = -1;
  if (prefs.hasKey(stored::kQLevel))
    from = prefs.getInt(stored::kQLevel);
  else if (quality != nullptr)
    from = quality->level();
  const std::int64_t next = from + 1;
  const int level = next >= Quality::kLevels || next < 0 ? 0 : static_cast<int>(next);
  prefs.setInt(stored::kQLevel, level);
  prefs.save();
  if (quality != nullptr) quality->setLevel(level);
  context().scenes.load(scene::kAR);
}

}  // namespace tg
