#include "viewer/viewer_types.h"

namespace tg {

void registerViewerTypes(TypeRegistry& registry) {
  (void)registry;
}

}  // namespace tg
