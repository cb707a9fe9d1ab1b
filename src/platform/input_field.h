#pragma once
// A one-line text entry. It holds UTF-8 text of at most characterLimit code points; typing
// appends at the end and keeps only what still fits, as a phone keyboard does. The typed text
// and the placeholder are shown through two scene objects the field keeps up to date.
//
// Typing reaches it through insert() and backspace(): the window feeds them its committed text
// input (Thai through the system's input method) while the field has the keyboard focus; the
// headless runner's `type REF TEXT` goes through typeText().

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace tg {

namespace utf8 {

// Length of the well-formed UTF-8 sequence at s[i] (1 to 4), or 0 when it is not one
// (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
inline std::size_t sequenceLength(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  return n;
}

inline bool valid(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = sequenceLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Code points of well-formed text.
inline std::size_t length(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    const std::size_t n = sequenceLength(s, i);
    i += n == 0 ? 1 : n;
  }
  return count;
}

// Byte length of the first `points` code points of well-formed text.
inline std::size_t prefixBytes(std::string_view s, std::size_t points) {
  std::size_t i = 0;
  for (; i < s.size() && points > 0; --points) {
    const std::size_t n = sequenceLength(s, i);
    i += n == 0 ? 1 : n;
  }
  return i;
}

}  // namespace utf8

class InputField : public Component {
 public:
  static constexpr std::string_view kTypeName = "InputField";
  static void describe(TypeBuilder<InputField>& t) {
    t.field("text", &InputField::text_)
        .field("characterLimit", &InputField::characterLimit)
        .field("textComponent", &InputField::textComponent)
        .field("placeholder", &InputField::placeholder)
        .field("interactable", &InputField::interactable);
  }
  static constexpr std::int32_t kDefaultLimit = 256;

  // Code points; 0 or less: no limit.
  std::int32_t characterLimit = kDefaultLimit;
  // Shows the typed text.
  Ref<Text> textComponent;
  // Shown while the field is empty.
  GameObject placeholder;
  bool interactable = true;

  const std::string& text() const { return text_; }

  // Replaces the text from code. Invalid UTF-8 is refused (false, nothing changes); text
  // beyond the limit is cut at a code point.
  bool setText(std::string_view value) {
    if (!utf8::valid(value)) return false;
    text_.assign(value.substr(0, utf8::prefixBytes(value, room(0))));
    show();
    return true;
  }

  // Typed text appended at the end; what does not fit is dropped. Invalid UTF-8 is refused.
  bool insert(std::string_view typed) {
    if (!utf8::valid(typed)) return false;
    const std::size_t fits = room(utf8::length(text_));
    text_.append(typed.substr(0, utf8::prefixBytes(typed, fits)));
    show();
    return true;
  }

  // Removes the last code point.
  void backspace() {
    if (text_.empty()) return;
    std::size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
    text_.erase(i);
    show();
  }

  // Selects everything and types `typed` over it, as a typist would.
  bool typeText(std::string_view typed) {
    if (!utf8::valid(typed)) return false;
    text_.clear();
    return insert(typed);
  }

  void onCreate() override { show(); }

 private:
  // Code points that still fit after `used`.
  std::size_t room(std::size_t used) const {
    if (characterLimit <= 0) return std::string_view::npos;
    const auto limit = static_cast<std::size_t>(characterLimit);
    return used >= limit ? 0 : limit - used;
  }
  void show() {
    if (Text* shown = textComponent.get()) shown->text = text_;
    if (placeholder) placeholder.setActive(text_.empty());
  }

  std::string text_;
};

}  // namespace tg
