#include "engine/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui_extra.h"

namespace tg::detail {

const Canvas* canvasOf(const Node* n) {
  // Asked of every object every frame: the type's name is a cheaper test than a cast, and no
  // type derives from Canvas.
  for (Component* c : n->components)
    if (c->type().name == Canvas::kTypeName) return static_cast<const Canvas*>(c);
  return nullptr;
}

bool takesPointer(const Node* n) {
  for (Component* c : n->components) {
    if (auto* img = dynamic_cast<const Image*>(c); img && img->raycastTarget) return true;
    if (auto* txt = dynamic_cast<const Text*>(c); txt && txt->raycastTarget) return true;
  }
  return false;
}

namespace {

// Outermost canvases that are shown, in drawing order (sort order, then scene order).
std::vector<const Node*> shownCanvases(const World& world) {
  std::vector<const Node*> out;
  auto visit = [&](auto&& self, const Node* n, bool inside) -> void {
    if (!n->activeInHierarchy) return;
    const bool isCanvas = canvasOf(n) != nullptr;
    // World-space canvases take the gaze, not the screen pointer.
    if (isCanvas && !inside && canvasOf(n)->worldSpace) return;
    if (isCanvas && !inside) out.push_back(n);
    for (const Node* c : n->children) self(self, c, inside || isCanvas);
  };
  for (const Node* r : world.roots()) visit(visit, r, false);
  std::stable_sort(out.begin(), out.end(), [](const Node* a, const Node* b) {
    return canvasOf(a)->sortOrder < canvasOf(b)->sortOrder;
  });
  return out;
}

// An aspect-ratio fitter derives one side from the other, keeping the pivot in place.
ScreenRect fitted(ScreenRect r, const Node* n) {
  for (Component* c : n->components) {
    auto* f = dynamic_cast<const AspectRatioFitter*>(c);
    if (!f || !(f->ratio > 0) || !std::isfinite(f->ratio)) continue;
    const Vec2 size = r.size();
    const Vec2 pivot = n->rect->pivot;
    if (f->mode == FitMode::WidthControlsHeight) {
      const float h = size.x / f->ratio;
      r.min.y += (size.y - h) * pivot.y;
      r.max.y = r.min.y + h;
    } else if (f->mode == FitMode::HeightControlsWidth) {
      const float w = size.y * f->ratio;
      r.min.x += (size.x - w) * pivot.x;
      r.max.x = r.min.x + w;
    }
    break;
  }
  return r;
}

}  // namespace

ScreenRect childRect(const ScreenRect& parent, const Node* n) {
  return n->rect ? fitted(layoutChild(parent, *n->rect), n) : parent;
}

GameObject clippedContent(const Node* n) {
  for (Component* c : n->components)
    if (auto* v = dynamic_cast<const ScrollView*>(c)) return v->content;
  return {};
}

ScreenRect layoutChild(const ScreenRect& parent, const RectTransform& r) {
  const Vec2 size = parent.size();
  return {parent.min + size * r.anchorMin + r.lowerLeftOffset(),
          parent.min + size * r.anchorMax + r.upperRightOffset()};
}

float UiLayout::scale(const Canvas& canvas) const {
  const float w = static_cast<float>(screen_.width()) / std::max(canvas.referenceWidth, 1.0f);
  const float h = static_cast<float>(screen_.height()) / std::max(canvas.referenceHeight, 1.0f);
  // The whole reference rectangle shows at any window shape: the canvas takes the largest scale
  // at which it fits, and the window's extra width or height widens the canvas around it, where
  // stretched backgrounds reach and centred layouts stay centred. A blend of the two sides by
  // the canvas's match would be larger on any other shape and cut the reference on one side.
  return std::min(w, h);
}

float UiLayout::pixelsPerUnit(GameObject object) const {
  const Canvas* outermost = nullptr;
  for (const Node* n = world_.nodeOf(object); n; n = n->parent)
    if (const Canvas* c = canvasOf(n)) outermost = c;
  return outermost ? scale(*outermost) : 1.0f;
}

std::optional<ScreenRect> UiLayout::screenRect(GameObject object) const {
  std::vector<const Node*> chain;
  for (const Node* n = world_.nodeOf(object); n; n = n->parent) chain.push_back(n);
  // The outermost canvas on the way up decides the scale.
  auto root = std::find_if(chain.rbegin(), chain.rend(),
                           [](const Node* n) { return canvasOf(n) != nullptr; });
  if (root == chain.rend()) return std::nullopt;
  const float s = scale(*canvasOf(*root));
  ScreenRect r{{0, 0},
               {static_cast<float>(screen_.width()) / s, static_cast<float>(screen_.height()) / s}};
  for (auto it = root + 1; it != chain.rend(); ++it) r = childRect(r, *it);
  return ScreenRect{r.min * s, r.max * s};
}

GameObject UiLayout::hitTest(Vec2 p) const {
  const Node* top = nullptr;
  for (const Node* canvasNode : shownCanvases(world_)) {
    const float s = scale(*canvasOf(canvasNode));
    const Vec2 q = p * (1 / s);
    const ScreenRect root{
        {0, 0},
        {static_cast<float>(screen_.width()) / s, static_cast<float>(screen_.height()) / s}};
    // Later siblings and children draw over earlier ones, so the last hit is on top. A view's
    // content outside the view is not drawn, so it takes no pointer either.
    auto visit = [&](auto&& self, const Node* n, const ScreenRect& r, bool inClip) -> void {
      if (!n->activeInHierarchy) return;
      if (inClip && r.contains(q) && takesPointer(n)) top = n;
      const Node* content = world_.nodeOf(clippedContent(n));
      for (const Node* c : n->children)
        self(self, c, childRect(r, c), inClip && (c != content || r.contains(q)));
    };
    visit(visit, canvasNode, root, true);
  }
  return world_.handle(top);
}

Button* UiLayout::buttonAt(Vec2 p) const {
  for (const Node* n = world_.nodeOf(hitTest(p)); n; n = n->parent) {
    for (Component* c : n->components)
      if (auto* b = dynamic_cast<Button*>(c)) return b->interactable ? b : nullptr;
    if (canvasOf(n)) break;
  }
  return nullptr;
}

}  // namespace tg::detail
