#include "engine/draw_list.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/component_list.h"
#include "engine/scroll_views.h"

namespace tg::detail {

namespace {

Color times(Color c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}

ScreenRect intersect(const ScreenRect& a, const ScreenRect& b) {
  ScreenRect r{{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
               {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
  r.max = {std::max(r.max.x, r.min.x), std::max(r.max.y, r.min.y)};
  return r;
}

TextureRef materialTexture(const Node* n) {
  for (Component* c : n->components)
    if (auto* m = dynamic_cast<const SurfaceMaterial*>(c))
      if (TextureRef t = m->mainTexture()) return t;
  return nullptr;
}

// The largest rectangle of the picture's shape inside r, centred.
ScreenRect fitted(const ScreenRect& r, const DynamicTexture& picture) {
  const Vec2 size = r.size();
  if (picture.width() <= 0 || picture.height() <= 0 || size.x <= 0 || size.y <= 0) return r;
  const float ratio = static_cast<float>(picture.width()) / static_cast<float>(picture.height());
  const Vec2 fit =
      size.x / size.y > ratio ? Vec2{size.y * ratio, size.y} : Vec2{size.x, size.x / ratio};
  const Vec2 centre = r.centre();
  return {centre - fit * 0.5f, centre + fit * 0.5f};
}

struct Walk {
  const World& world;
  const DrawInputs& in;
  DrawList& out;
  const Button* pressed = nullptr;
  const Text* caretText = nullptr;
  // Screen pixels per canvas unit of the canvas being walked.
  float scale = 1;

  void rect(const ScreenRect& px, const ScreenRect& clip, Color colour) {
    DrawCommand d;
    d.rect = px;
    d.clip = clip;
    d.colour = colour;
    out.add(d);
  }

  void focusFrame(const ScreenRect& px, const ScreenRect& clip) {
    const float w = kFocusWidth * scale;
    const Vec2 a = px.min, b = px.max;
    rect({{a.x, a.y}, {b.x, a.y + w}}, clip, kFocusColour);
    rect({{a.x, b.y - w}, {b.x, b.y}}, clip, kFocusColour);
    rect({{a.x, a.y}, {a.x + w, b.y}}, clip, kFocusColour);
    rect({{b.x - w, a.y}, {b.x, b.y}}, clip, kFocusColour);
  }

  void node(const Node* n, const ScreenRect& r, const ScreenRect& clip) {
    if (!n->activeInHierarchy) return;
    // A bar whose view has nothing to scroll (or that belongs to no view) is not drawn.
    for (Component* c : n->components)
      if (auto* bar = dynamic_cast<const ScrollBar*>(c); bar && !in.scrollViews.scrolls(*bar))
        return;
    const ScreenRect px{r.min * scale, r.max * scale};
    bool isPressed = false;
    for (Component* c : n->components)
      if (c == pressed) isPressed = true;
    for (Component* c : n->components) {
      if (auto* img = dynamic_cast<const Image*>(c)) {
        // A camera painted onto the image's material replaces its picture.
        DrawCommand d;
        d.rect = px;
        d.clip = clip;
        d.live = materialTexture(n);
        if (!d.live) d.sprite = img->sprite;
        if (d.live && img->preserveAspect) d.rect = fitted(px, *d.live);
        const float fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
        d.rect.max.x = d.rect.min.x + (d.rect.max.x - d.rect.min.x) * fill;
        d.u1 = fill;
        d.colour = isPressed ? times(img->color, 0.7f) : img->color;
        d.grey = img->material == "grayscale";
        out.add(d);
      }
      if (auto* raw = dynamic_cast<const RawImage*>(c); raw && raw->texture) {
        // Texture rectangles count from the picture's bottom edge; ours are stored top first.
        DrawCommand d;
        d.rect = px;
        d.clip = clip;
        d.live = raw->texture;
        const TexRect& u = raw->texRect;
        d.u0 = u.x;
        d.v0 = 1 - u.y;
        d.u1 = u.x + u.width;
        d.v1 = 1 - (u.y + u.height);
        d.colour = raw->color;
        out.add(d);
      }
      if (auto* field = dynamic_cast<const InputField*>(c); field && field == in.focused)
        focusFrame(px, clip);
    }
    for (Component* c : n->components) {
      if (auto* text = dynamic_cast<const Text*>(c)) {
        DrawCommand d;
        d.kind = DrawCommand::Kind::Text;
        d.rect = px;
        d.clip = clip;
        d.colour = text->color;
        d.text = text;
        d.pixelSize = text->fontSize * scale;
        d.caret = text == caretText;
        out.add(d);
      }
      if (auto* bar = dynamic_cast<const ScrollBar*>(c)) {
        // The handle: a quarter of the track where the value puts it. A vertical bar's 1 is
        // the top of its view (and of the track); a horizontal bar's 0 is the left.
        const float v = bar->value();
        ScreenRect q = px;
        if (bar->vertical) {
          const float len = (px.max.y - px.min.y) * 0.25f;
          q.min.y = px.min.y + (px.max.y - px.min.y - len) * v;
          q.max.y = q.min.y + len;
        } else {
          const float len = (px.max.x - px.min.x) * 0.25f;
          q.min.x = px.min.x + (px.max.x - px.min.x - len) * v;
          q.max.x = q.min.x + len;
        }
        rect(q, clip, Color{0.35f, 0.35f, 0.35f, 0.85f});
      }
    }
    const Node* content = world.nodeOf(clippedContent(n));
    for (const Node* child : n->children) {
      // A scroll view cuts its content to its own rectangle.
      const ScreenRect childClip = child == content ? intersect(clip, px) : clip;
      node(child, childRect(r, child), childClip);
    }
  }
};

}  // namespace

DrawCommand spinner(const ScreenRect& screen, double seconds) {
  const float size = std::min(screen.size().x, screen.size().y) * 0.09f;
  const Vec2 c = screen.centre();
  DrawCommand d;
  d.kind = DrawCommand::Kind::Spinner;
  d.rect = {{c.x - size / 2, c.y - size / 2}, {c.x + size / 2, c.y + size / 2}};
  d.clip = screen;
  // Blue reads on the dark sky and on the light map alike.
  d.colour = Color{0.16f, 0.47f, 0.85f, 1};
  // One turn a second.
  d.turn = static_cast<float>(seconds - std::floor(seconds));
  return d;
}

void buildDrawList(const World& world, const DrawInputs& in, DrawList& out) {
  out.clear();
  const Screen& screen = in.layout.screen();
  const ScreenRect whole{{0, 0},
                         {static_cast<float>(screen.width()), static_cast<float>(screen.height())}};

  // The 3D views first, one pass per enabled camera in scene order.
  for (const Camera* cam : out.cameras().of(world)) {
    if (!cam->enabled || !cam->gameObject().activeInHierarchy()) continue;
    DrawCommand d;
    d.kind = DrawCommand::Kind::Pass3D;
    d.rect = whole;
    d.clip = whole;
    d.camera = cam;
    out.add(d);
  }

  Walk walk{world, in, out};
  const Input& input = in.input;
  // Darken the button under a held pointer, as the phone's buttons do.
  if (input.touchCount() > 0 || input.mouseButtonHeld())
    walk.pressed = in.layout.buttonAt(input.pointerPosition());
  if (in.focused) walk.caretText = in.focused->textComponent.get();

  // Outermost shown screen canvases, by sort order and then scene order, as the pointer sees.
  const Node* canvases[64];
  std::size_t count = 0;
  auto collect = [&](auto&& self, const Node* n, bool inside) -> void {
    if (!n->activeInHierarchy) return;
    const Canvas* c = canvasOf(n);
    if (c && !inside && c->worldSpace) return;
    if (c && !inside && count < std::size(canvases)) canvases[count++] = n;
    for (const Node* k : n->children) self(self, k, inside || c);
  };
  for (const Node* r : world.roots()) collect(collect, r, false);
  // By sort order, ties in the tree's order: an insertion sort, which needs no buffer (a
  // stable sort's would be allocated every frame) and is quickest for a handful of canvases.
  for (std::size_t i = 1; i < count; ++i)
    for (std::size_t j = i;
         j > 0 && canvasOf(canvases[j])->sortOrder < canvasOf(canvases[j - 1])->sortOrder; --j)
      std::swap(canvases[j], canvases[j - 1]);
  for (std::size_t i = 0; i < count; ++i) {
    walk.scale = in.layout.scale(*canvasOf(canvases[i]));
    const ScreenRect root{{0, 0}, whole.max * (1 / walk.scale)};
    walk.node(canvases[i], root, whole);
  }
  if (in.busy) out.add(spinner(whole, in.seconds));
}

}  // namespace tg::detail
