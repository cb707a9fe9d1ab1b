#pragma once
// The system's text entry (a phone's on-screen keyboard, a desktop's input method): open while
// an input field has the focus, so typed text, Thai included, reaches the field.

namespace tg {

class TextInput {
 public:
  virtual ~TextInput() = default;
  virtual void begin() = 0;
  virtual void end() = 0;
  virtual bool active() const = 0;
};

}  // namespace tg
