#pragma once
// The builder on the shared information popup.

#include "platform/reflect.h"
#include "shell/menu_contracts.h"

namespace tg {

class InfoPanelManager : public Component, public InfoPanel {
 public:
  static constexpr std::string_view kTypeName = "InfoPanelManager";
  static void describe(TypeBuilder<InfoPanelManager>&) {}

  // FIXME: nothing is generated yet, so there is nothing to empty.
  void DestroyImage() override {}
};

}  // namespace tg
