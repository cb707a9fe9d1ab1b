#include "shell/permission_android_request.h"

#include "platform/permissions.h"
#include "platform/services.h"

namespace tg {

void PermissionAndroidRequest::onStart() {
  start(CheckPermission());
}

Routine PermissionAndroidRequest::CheckPermission() {
  // A platform without runtime permissions has nothing to ask; the frames pass all the same.
  Permissions* permissions = context().services.find<Permissions>();
  if (permissions && !permissions->granted(kFineLocation)) permissions->request(kFineLocation);
  for (int i = 0; i < 5; ++i) co_await endOfFrame();
  if (permissions && !permissions->granted(kCamera)) permissions->request(kCamera);
}

}  // namespace tg
