// Script commands of the viewer subsystem: the gyroscope's attitude, drags, the headset's gaze,
// and expectations on rotations and on the skybox material.

#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

#include "app/runner_api.h"
#include "engine/simulated_gyroscope.h"
#include "platform/number_chars.h"
#include "platform/rotation.h"
#include "platform/screen.h"
#include "platform/skybox.h"

namespace tg::app {

namespace {

// The whole word has to parse, so "1.5x", inf and nan all give nullopt; the double is then
// narrowed to float.
std::optional<float> number(const std::string& s) {
  double v = 0;
  auto [p, ec] = fromChars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return static_cast<float>(v);
}

// Reads from index from onward, which lets callers skip the command's own words. One bad word ends
// the command with the usage line; the dereference after it relies on malformed() not returning.
std::vector<float> numbers(const std::vector<std::string>& words, std::size_t from,
                           const char* usage) {
  std::vector<float> out;
  for (std::size_t i = from; i < words.size(); ++i) {
    auto n = number(words[i]);
    if (!n) RunnerApi::malformed(std::string("usage: ") + usage);
    out.push_back(*n);
  }
  return out;
}

std::string show(float v) {
  std::ostringstream o;
  o.precision(7);
  o << v;
  return o.str();
}

std::string show(Quat q) {
  return show(q.x) + " " + show(q.y) + " " + show(q.z) + " " + show(q.w);
}

void attitude(RunnerApi& api, const std::vector<std::string>& w) {
  constexpr const char* kUsage = "attitude X Y Z W";
  if (w.size() != 5) RunnerApi::malformed(std::string("usage: ") + kUsage);
  const auto q = numbers(w, 1, kUsage);
  auto* gyro = api.engine().services().find<detail::SimulatedGyroscope>();
  if (!gyro) RunnerApi::expected("a simulated gyroscope", "none");
  gyro->setAttitude({q[0], q[1], q[2], q[3]});
}

void drag(RunnerApi& api, const std::vector<std::string>& w) {
  constexpr const char* kUsage = "drag X1 Y1 X2 Y2 FRAMES";
  if (w.size() != 6) RunnerApi::malformed(std::string("usage: ") + kUsage);
  const auto n = numbers(w, 1, kUsage);
  // Rounding and comparing refuses fractions: 2.5 rounds to 3, which differs, and 0 fails the
  // lower bound. A drag takes this many frames plus two, for the press and the release.
  const float steps = std::round(n[4]);
  if (steps < 1 || steps != n[4]) RunnerApi::malformed("drag needs a whole number of frames >= 1");
  using T = detail::InputEvent::Type;
  const bool touch = api.engine().context().app.platformKind() == PlatformKind::Mobile;
  const Vec2 from{n[0], n[1]};
  const Vec2 to{n[2], n[3]};
  auto& input = api.engine().input();
  input.push({T::PointerDown, from, touch});
  api.frames(1);
  // Counting from 1 to steps spreads the moves evenly and puts the last on the end point: X from
  // 100 to 200 in 4 frames gives 125, 150, 175, 200. The release then happens where the pointer
  // already is.
  for (int i = 1; i <= static_cast<int>(steps); ++i) {
    input.push({T::PointerMove, from + (to - from) * (static_cast<float>(i) / steps), touch});
    api.frames(1);
  }
  input.push({T::PointerUp, to, touch});
  api.frames(1);
}

void gaze(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 2) RunnerApi::malformed("usage: gaze REF | gaze none");
  auto& gazeInput = api.engine().gaze();
  // Taken before any lookup, so an object named none cannot be aimed at by that name.
  if (w[1] == "none") {
    gazeInput.setBlind(true);
    return;
  }
  const GameObject target = api.object(w[1]);
  const GameObject eye = gazeInput.eye();
  if (!eye) RunnerApi::expected("a gaze input module in the loaded scene", "none");
  const Vec3 centre = gazeInput.worldCentre(target);
  // Turns the eye itself toward the target's centre, and only then lifts the blindness an earlier
  // gaze none may have left. No frame is run here; unlike drag, this command leaves that to the
  // script.
  eye.setWorldRotation(lookRotation(centre - eye.worldPosition()));
  gazeInput.setBlind(false);
}

void expectRotation(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 4) RunnerApi::malformed("usage: expect rotation REF \"X Y Z W\"");
  std::istringstream parts(w[3]);
  // The empty first word stands where a command word would, so numbers() can start at index 1 and
  // a full quaternion makes five words.
  std::vector<std::string> words{""};
  for (std::string t; parts >> t;) words.push_back(t);
  if (words.size() != 5) RunnerApi::malformed("expect rotation needs \"X Y Z W\"");
  const auto q = numbers(words, 1, "expect rotation REF \"X Y Z W\"");
  const Quat want{q[0], q[1], q[2], q[3]};
  const Quat got = api.object(w[2]).worldRotation();
  if (!sameRotation(got, want, 1e-4f))
    RunnerApi::expected(w[2] + " turned " + show(want), show(got));
}

void expectSkybox(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 4)
    RunnerApi::malformed("usage: expect skybox _Tex NAME | expect skybox _Rotation DEG");
  const auto* sky = api.engine().services().find<Skybox>();
  if (!sky) RunnerApi::expected("a skybox", "none");
  const Material& m = sky->material();
  // _Tex is compared by texture name; other property names fall through to the number comparison
  // below.
  if (w[2] == "_Tex") {
    const std::string got = m.texture("_Tex").name;
    if (got != w[3]) RunnerApi::expected("skybox _Tex " + w[3], got.empty() ? "none" : got);
    return;
  }
  auto want = number(w[3]);
  if (!want) RunnerApi::malformed("expect skybox " + w[2] + " needs a number");
  // A missing property fails even when the value read happens to match, and the message says which
  // of the two went wrong. With 1e-4 of slack, 45.00005 passes for 45 and 45.001 does not.
  const float got = m.getFloat(w[2]);
  if (!m.hasProperty(w[2]) || std::fabs(got - *want) > 1e-4f)
    RunnerApi::expected("skybox " + w[2] + " " + w[3],
                        m.hasProperty(w[2]) ? show(got) : std::string("no such property"));
}

void expectOrientation(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 3) RunnerApi::malformed("usage: expect orientation portrait|landscape-left|...");
  const std::string_view got = orientationName(api.engine().context().screen.orientation());
  if (got != w[2]) RunnerApi::expected("orientation " + w[2], std::string(got));
}

}  // namespace

// Handlers receive the words of the name too: for expect rotation, w[0] and w[1] are the name and
// w[2] is REF.
void addViewerCommands(std::vector<RunnerCommand>& commands) {
  commands.push_back({"attitude", attitude});
  commands.push_back({"drag", drag});
  commands.push_back({"gaze", gaze});
  commands.push_back({"expect rotation", expectRotation});
  commands.push_back({"expect skybox", expectSkybox});
  commands.push_back({"expect orientation", expectOrientation});
}

}  // namespace tg::app
