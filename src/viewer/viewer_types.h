#pragma once

#include "platform/reflect.h"

namespace tg {

// The controllers of the viewer subsystem.
void registerViewerTypes(TypeRegistry& registry);

}  // namespace tg
