// The wheel and pinch of the input state: summed over a frame, gone the next.

#include "engine/input_state.h"

#include <gtest/gtest.h>

namespace {

using tg::detail::InputEvent;
using tg::detail::InputState;

InputEvent event(InputEvent::Type type, float amount) {
  InputEvent e{type, {}, type == InputEvent::Type::Pinch};
  e.amount = amount;
  return e;
}

TEST(InputState, WheelAndPinchLastOneFrame) {
  InputState input;
  input.push(event(InputEvent::Type::Wheel, 1));
  input.push(event(InputEvent::Type::Wheel, 0.5f));
  input.push(event(InputEvent::Type::Pinch, 1.25f));
  input.push(event(InputEvent::Type::Pinch, 1.6f));
  input.deliver(0, [](const InputEvent&) {});
  EXPECT_FLOAT_EQ(input.scrollWheel(), 1.5f);
  EXPECT_FLOAT_EQ(input.pinchScale(), 2.0f);
  // Neither moves the pointer nor presses anything.
  EXPECT_EQ(input.touchCount(), 0);
  EXPECT_FALSE(input.mouseButtonPressed());
  input.deliver(0, [](const InputEvent&) {});
  EXPECT_FLOAT_EQ(input.scrollWheel(), 0);
  EXPECT_FLOAT_EQ(input.pinchScale(), 1);
}

}  // namespace
