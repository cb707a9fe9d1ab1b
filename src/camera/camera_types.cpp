#include "camera/camera_types.h"

namespace tg {

void registerCameraTypes(TypeRegistry& registry) {
  (void)registry;
}

}  // namespace tg
