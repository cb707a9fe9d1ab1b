#pragma once
// Built-in user-interface elements. They hold what a scene sets; the runtime lays them out,
// routes the pointer to them and (in the window) draws them.

#include <algorithm>
#include <string>

#include "platform/audio.h"
#include "platform/component.h"
#include "platform/reflect.h"

namespace tg {

// Root of a user-interface tree; scales its reference resolution to the screen.
class Canvas : public Component {
 public:
  static constexpr std::string_view kTypeName = "Canvas";
  static void describe(TypeBuilder<Canvas>& t) {
    t.field("referenceWidth", &Canvas::referenceWidth)
        .field("referenceHeight", &Canvas::referenceHeight)
        .field("match", &Canvas::match)
        .field("sortOrder", &Canvas::sortOrder)
        .field("worldSpace", &Canvas::worldSpace)
        .field("worldUnitsPerUnit", &Canvas::worldUnitsPerUnit);
  }
  float referenceWidth = 1080;
  float referenceHeight = 1920;
  // Which side the scale would follow (0 width, 1 height). Read from scene files; the canvas
  // always scales to fit its whole reference rectangle into the screen (UiLayout::scale), which
  // on a screen of the reference's shape is every match's scale.
  float match = 0.5f;
  std::int32_t sortOrder = 0;
  // Placed in the 3D scene by its object's world transform instead of over the screen; its own
  // rectangle (size and pivot) spans worldUnitsPerUnit world units per canvas unit.
  bool worldSpace = false;
  float worldUnitsPerUnit = 0.01f;
};

class Image : public Component {
 public:
  static constexpr std::string_view kTypeName = "Image";
  static void describe(TypeBuilder<Image>& t) {
    t.field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("material", &Image::material)
        .field("fillAmount", &Image::fillAmount)
        .field("raycastTarget", &Image::raycastTarget)
        .field("preserveAspect", &Image::preserveAspect);
  }
  std::string sprite;
  Color color;
  // Empty: the element's default look.
  std::string material;
  float fillAmount = 1;
  bool raycastTarget = true;
  // A picture painted at run time (a camera) keeps its shape: drawn as large as fits inside
  // the rectangle, centred, instead of stretched over it.
  bool preserveAspect = false;
};

class Text : public Component {
 public:
  static constexpr std::string_view kTypeName = "Text";
  static void describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("align", &Text::align)
        .field("raycastTarget", &Text::raycastTarget);
  }
  std::string text;
  float fontSize = 40;
  Color color{0, 0, 0, 1};
  std::string align = "center";
  bool raycastTarget = false;
};

// Sets the text of the element, if there is one. Unchanged text is left alone, and a text whose
// storage is large enough takes the value without a new allocation.
inline void setText(const Ref<Text>& target, std::string_view value) {
  if (Text* t = target.get(); t != nullptr && t->text != value) t->text.assign(value);
}

class Button : public Component {
 public:
  static constexpr std::string_view kTypeName = "Button";
  static void describe(TypeBuilder<Button>& t) {
    t.field("onClick", &Button::onClick).field("interactable", &Button::interactable);
  }
  HandlerBinding onClick;
  bool interactable = true;
  void click() const { onClick.invoke(); }
};

class ScrollBar : public Component {
 public:
  static constexpr std::string_view kTypeName = "ScrollBar";
  static void describe(TypeBuilder<ScrollBar>& t) {
    t.field("value", &ScrollBar::value_).field("vertical", &ScrollBar::vertical);
  }
  float value() const { return value_; }
  void setValue(float v) { value_ = std::clamp(v, 0.0f, 1.0f); }
  bool vertical = true;

 private:
  float value_ = 0;
};

// A viewport (this object's rectangle) over a larger content rectangle that follows the scroll
// bars and a drag. Vertical: 1 shows the top of the content (content anchored and pivoted at
// its top); horizontal: 0 shows its left end (anchored and pivoted at its left).
class ScrollView : public Component {
 public:
  static constexpr std::string_view kTypeName = "ScrollView";
  static void describe(TypeBuilder<ScrollView>& t) {
    t.field("content", &ScrollView::content)
        .field("horizontal", &ScrollView::horizontal)
        .field("vertical", &ScrollView::vertical)
        .field("horizontalScrollbar", &ScrollView::horizontalScrollbar)
        .field("verticalScrollbar", &ScrollView::verticalScrollbar);
  }
  GameObject content;
  bool horizontal = false;
  bool vertical = true;
  Ref<ScrollBar> horizontalScrollbar;
  Ref<ScrollBar> verticalScrollbar;
  // Positions when no scroll bar is attached, same meaning as the bars' values.
  float horizontalPosition = 0;
  float verticalPosition = 1;
};

class AudioSource : public Component {
 public:
  static constexpr std::string_view kTypeName = "AudioSource";
  static void describe(TypeBuilder<AudioSource>& t) { t.field("clip", &AudioSource::clip); }
  std::string clip;
  void play() { context().audio.play(clip); }
};

}  // namespace tg
