#pragma once
// What a frame hands to drawing: 3D passes through the enabled cameras, then the shown screen
// canvases as rectangles, pictures and texts in drawing order. Every command carries its clip
// rectangle, so a scrolled view's content never spills over its neighbours. The screen canvases
// reach the renderer only through this list; its 3D passes still find their own components
// (meshes, the map, world-space canvases, the reticle) in the scene.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/component_list.h"
#include "engine/ui_layout.h"
#include "engine/world.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/input_field.h"
#include "platform/ui.h"
#include "platform/ui_extra.h"

namespace tg::detail {

class ScrollViews;

struct DrawCommand {
  enum class Kind : std::uint8_t { Rect, Text, Pass3D, Spinner };
  Kind kind = Kind::Rect;
  // Screen pixels, origin lower-left; nothing outside clip is drawn.
  ScreenRect rect;
  ScreenRect clip;
  Color colour;
  // Rect: a picture by name (empty: the plain colour) or a picture made at run time (a camera),
  // through texture coordinates with v0 at the rectangle's bottom edge.
  std::string_view sprite;
  TextureRef live;
  float u0 = 0, v0 = 1, u1 = 1, v1 = 0;
  bool grey = false;
  // Text: the element, its font size in screen pixels, and a caret after it (focused field).
  const Text* text = nullptr;
  float pixelSize = 0;
  bool caret = false;
  // Pass3D: the camera looking; Spinner: how far it has turned (0..1).
  const Camera* camera = nullptr;
  float turn = 0;
};

class DrawList {
 public:
  // Keeps the memory: a steady frame allocates nothing.
  void clear() { commands_.clear(); }
  void add(const DrawCommand& c) { commands_.push_back(c); }
  const std::vector<DrawCommand>& commands() const { return commands_; }
  // The scene's cameras, kept with the list that is built every frame.
  ComponentList<Camera>& cameras() { return cameras_; }

 private:
  std::vector<DrawCommand> commands_;
  ComponentList<Camera> cameras_;
};

// A small spinner in the middle of the screen, turning once a second: the visitor waits for
// work in the background (a download, a panorama loading). Failures never show on screen.
DrawCommand spinner(const ScreenRect& screen, double seconds);

// What the builder reads besides the scene.
struct DrawInputs {
  const UiLayout& layout;
  const ScrollViews& scrollViews;
  const Input& input;
  // The field that takes typed text, drawn with its focus frame and a caret.
  const InputField* focused = nullptr;
  // Background work (downloads) in flight: the spinner shows.
  bool busy = false;
  double seconds = 0;
};

// Builds the list of the scene as it stands now.
void buildDrawList(const World& world, const DrawInputs& in, DrawList& out);

// The colour of a focused field's frame, and its width in canvas units.
inline constexpr Color kFocusColour{0.16f, 0.47f, 0.85f, 1};
inline constexpr float kFocusWidth = 4;

}  // namespace tg::detail
