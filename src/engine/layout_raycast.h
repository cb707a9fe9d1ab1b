#pragma once
// The user-interface raycast of the controllers, answered by the screen layout's hit test.

#include "engine/ui_layout.h"
#include "platform/ui_raycast.h"

namespace tg::detail {

class LayoutRaycast final : public UiRaycast {
 public:
  explicit LayoutRaycast(const UiLayout& layout) : layout_(layout) {}
  bool overUi(Vec2 p) const override { return layout_.hitTest(p).valid(); }
  GameObject objectAt(Vec2 p) const override { return layout_.hitTest(p); }

 private:
  const UiLayout& layout_;
};

}  // namespace tg::detail
