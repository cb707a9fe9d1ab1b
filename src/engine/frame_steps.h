#pragma once
// The steps of one frame, in the order they run. This table is the one description of the
// frame: the engine runs its steps from it, the routine-timing test follows it, and the
// README's frame table is checked against it (tests/engine/frame_steps_test.cpp).

#include <array>
#include <string_view>

#include "engine/scheduler.h"

namespace tg::detail {

enum class FrameStep {
  LoadBetweenFrames,
  Creation,
  Start,
  Input,
  Gaze,
  Update,
  Routines,
  Services,
  AfterUpdate,
  Layout,
  Render,
  EndOfFrame,
  LoadDuringFrame,
};

struct FrameStepInfo {
  FrameStep step;
  std::string_view name;
  // Which routine starts count as started in (see Scheduler).
  Phase phase;
  // Objects destroyed during the step are removed at its end, before the next step.
  bool flushesDestroyed;
  std::string_view what;
};

// clang-format off
inline constexpr std::array kFrameSteps = {
    FrameStepInfo{FrameStep::LoadBetweenFrames, "load between frames", Phase::Start, false,
                  "a scene load asked for between frames (by a script or a service) is built"},
    FrameStepInfo{FrameStep::Creation, "creation", Phase::Start, true,
                  "creation callbacks of components whose object is shown and that had none"},
    FrameStepInfo{FrameStep::Start, "start", Phase::Start, true,
                  "start callbacks, again until no newly shown component is left"},
    FrameStepInfo{FrameStep::Input, "input", Phase::Input, true,
                  "queued input becomes the frame's state; the pointer path clicks buttons, "
                  "focuses fields, drags and wheels scroll views; keys type, turn the phone or "
                  "are the back key"},
    FrameStepInfo{FrameStep::Gaze, "gaze", Phase::Input, true,
                  "with the headset on its camera follows the phone's turns; the gaze enters, "
                  "exits and presses what it looks at"},
    FrameStepInfo{FrameStep::Update, "update", Phase::Frame, true,
                  "every-frame callbacks"},
    FrameStepInfo{FrameStep::Routines, "routines", Phase::Routines, true,
                  "routines waiting for a frame, seconds or a condition resume"},
    FrameStepInfo{FrameStep::Services, "services", Phase::Routines, false,
                  "frame services poll (completed web requests); their routines resume next frame"},
    FrameStepInfo{FrameStep::AfterUpdate, "after update", Phase::AfterFrame, true,
                  "after-update callbacks"},
    FrameStepInfo{FrameStep::Layout, "layout", Phase::AfterFrame, false,
                  "scroll views place their content; the draw list is built when something draws"},
    FrameStepInfo{FrameStep::Render, "render", Phase::AfterFrame, false,
                  "the backend draws the draw list (the window: 3D passes, then rectangles, "
                  "pictures and texts with their clip rectangles)"},
    FrameStepInfo{FrameStep::EndOfFrame, "end of frame", Phase::EndOfFrame, true,
                  "routines waiting for the end of the frame resume"},
    FrameStepInfo{FrameStep::LoadDuringFrame, "load during frame", Phase::EndOfFrame, false,
                  "a scene load asked for during the frame is built: the next frame begins in it"},
};
// clang-format on

}  // namespace tg::detail
