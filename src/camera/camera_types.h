#pragma once

#include "platform/reflect.h"

namespace tg {

// The controllers of the camera subsystem.
void registerCameraTypes(TypeRegistry& registry);

}  // namespace tg
