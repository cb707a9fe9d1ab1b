/*
 * Runs the requesting component against different sets of denied permissions and notes the frame
 * of each request, then checks the desktop permission service by itself. Both parts rely on the
 * trace, where the service writes a line for each request.
 */
#include <gtest/gtest.h>

#include "camera_rig.h"

namespace tg::cameratest {
namespace {

const char* kRequester = R"({"objects": [
  {"name": "Permissions", "components": [{"type": "PermissionAndroidRequest"}]}]})";

constexpr const char* kLocation = "android.permission.ACCESS_FINE_LOCATION";
constexpr const char* kCamera = "android.permission.CAMERA";

// The location request comes in the first frame; the fifth frame end after it is the end of
// frame 5, where the camera request follows.
TEST(PermissionAndroidRequest, AsksForWhatIsNotGrantedWithFiveFrameEndsBetween) {
  // With only the camera denied its request still comes in frame 5, so the wait is not shortened
  // when no location request is needed.
  struct Case {
    std::vector<std::string> denied;
    std::vector<std::pair<std::string, std::uint64_t>> requests;
  } cases[] = {
      {{}, {}},
      {{kLocation, kCamera},
       {{std::string("permission-request ") + kLocation, 1},
        {std::string("permission-request ") + kCamera, 5}}},
      {{kCamera}, {{std::string("permission-request ") + kCamera, 5}}},
      {{kLocation}, {{std::string("permission-request ") + kLocation, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.denied.size());
    Rig rig(RigOptions().denying(c.denied).in(fixtureContent(kRequester)));
    // Frame numbers at which each request was made.
    std::vector<std::pair<std::string, std::uint64_t>> made;
    const Clock& clock = rig.engine->context().clock;
    // The listener reads the frame number while the event is being reported; the stored events
    // alone would not give it.
    rig.trace.listener = [&](std::string_view e) {
      if (e.starts_with("permission-request ")) made.emplace_back(e, clock.frameCount());
    };
    // Ten frames go well past the fifth, so a repeated request would appear as an extra entry.
    rig.frames(10);
    EXPECT_EQ(made, c.requests);
  }
}

TEST(DesktopPermissions, GrantsLocationAndCameraUnlessDenied) {
  detail::MemoryTrace trace;
  DesktopPermissions open(trace, {});
  DesktopPermissions refusing(trace, {kCamera});
  EXPECT_TRUE(open.granted(kLocation));
  EXPECT_TRUE(open.granted(kCamera));
  EXPECT_FALSE(open.granted("android.permission.RECORD_AUDIO"));
  EXPECT_TRUE(refusing.granted(kLocation));
  EXPECT_FALSE(refusing.granted(kCamera));
  // Asking leaves a trace line but does not lift the denial.
  refusing.request(kCamera);
  EXPECT_FALSE(refusing.granted(kCamera));
  EXPECT_EQ(trace.events(), std::vector<std::string>{std::string("permission-request ") + kCamera});
}

}  // namespace
}  // namespace tg::cameratest
