// Script checks of absence, counts and placement:
//   mark                          later no-log and no-event checks look only after this point
//   expect no-log TEXT            no log line since the launch (or the last mark) contains TEXT
//   expect no-event TEXT          the same for platform events
//   expect count REF N            a list field holds N entries (an object: N children)
//   expect position REF "X Y Z"   REF's world position, each within 1e-4
//   expect scale REF "X Y Z"      REF's world scale (the parents' scales multiplied in)
//   expect texture REF NAME       what the raw image or material on REF shows: the camera
//                                 device's name, "dynamic" for another run-time texture, or none

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "app/runner_api.h"
#include "platform/device_camera.h"
#include "platform/ui_extra.h"

namespace tg::app {

namespace {

struct Marks {
  std::size_t logLines = 0;
  std::size_t events = 0;
};

void expectNone(const std::vector<std::string>& lines, std::size_t from, const std::string& what,
                const std::string& text) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos)
      RunnerApi::expected("no " + what + " containing \"" + text + "\"", "\"" + lines[i] + "\"");
}

std::string shown(Vec3 v) {
  char text[96];
  std::snprintf(text, sizeof text, "%.9g %.9g %.9g", v.x, v.y, v.z);
  return text;
}

Vec3 triple(const std::string& text, const char* usage) {
  std::istringstream parts(text);
  std::vector<double> n;
  for (std::string t; parts >> t;) n.push_back(RunnerApi::number(t, usage));
  if (n.size() != 3) RunnerApi::malformed(std::string("usage: ") + usage);
  return {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])};
}

void expectNear(const std::string& what, Vec3 got, Vec3 want) {
  const bool ok = std::fabs(got.x - want.x) <= 1e-4f && std::fabs(got.y - want.y) <= 1e-4f &&
                  std::fabs(got.z - want.z) <= 1e-4f;
  if (!ok) RunnerApi::expected(what + " " + shown(want), shown(got));
}

Vec3 worldScale(GameObject o) {
  Vec3 s{1, 1, 1};
  for (; o; o = o.parent()) {
    const Vec3 l = o.transform().localScale;
    s = {s.x * l.x, s.y * l.y, s.z * l.z};
  }
  return s;
}

std::string textureName(const TextureRef& t) {
  if (!t) return "none";
  if (const auto* camera = dynamic_cast<const CameraTexture*>(t.get())) return camera->deviceName();
  return "dynamic";
}

void expectCount(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 4) RunnerApi::malformed("usage: expect count REF N");
  const double want = RunnerApi::number(w[3], "expect count");
  std::size_t got = 0;
  if (w[2].find('.') != std::string::npos) {
    const FieldValue v = api.value(w[2]);
    const auto* list = std::get_if<FieldList>(&v.v);
    if (!list) RunnerApi::malformed(w[2] + " is not a list");
    got = list->size();
  } else {
    got = api.object(w[2]).childCount();
  }
  if (static_cast<double>(got) != want)
    RunnerApi::expected(w[2] + " with " + w[3] + " entries", std::to_string(got));
}

void expectTexture(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 4) RunnerApi::malformed("usage: expect texture REF NAME");
  const GameObject o = api.object(w[2]);
  std::string got;
  if (const auto* raw = o.get<RawImage>()) {
    got = textureName(raw->texture);
  } else if (const auto* material = o.get<SurfaceMaterial>()) {
    got = textureName(material->mainTexture());
  } else {
    RunnerApi::expected(w[2] + " with a raw image or a material", "neither");
  }
  if (got != w[3]) RunnerApi::expected(w[2] + " showing " + w[3], got);
}

}  // namespace

void addCheckCommands(std::vector<RunnerCommand>& commands) {
  // Each runner gets its own commands, so the marks belong to one script.
  auto marks = std::make_shared<Marks>();
  commands.push_back({"mark", [marks](RunnerApi& api, const std::vector<std::string>& w) {
                        if (w.size() != 1) RunnerApi::malformed("usage: mark");
                        *marks = {api.logLines().size(), api.events().size()};
                      }});
  commands.push_back({"expect no-log", [marks](RunnerApi& api, const std::vector<std::string>& w) {
                        if (w.size() != 3) RunnerApi::malformed("usage: expect no-log TEXT");
                        expectNone(api.logLines(), marks->logLines, "log line", w[2]);
                      }});
  commands.push_back(
      {"expect no-event", [marks](RunnerApi& api, const std::vector<std::string>& w) {
         if (w.size() != 3) RunnerApi::malformed("usage: expect no-event TEXT");
         expectNone(api.events(), marks->events, "event", w[2]);
       }});
  commands.push_back({"expect count", expectCount});
  commands.push_back({"expect position", [](RunnerApi& api, const std::vector<std::string>& w) {
                        if (w.size() != 4)
                          RunnerApi::malformed("usage: expect position REF \"X Y Z\"");
                        expectNear(w[2] + " at", api.object(w[2]).worldPosition(),
                                   triple(w[3], "expect position REF \"X Y Z\""));
                      }});
  commands.push_back({"expect scale", [](RunnerApi& api, const std::vector<std::string>& w) {
                        if (w.size() != 4)
                          RunnerApi::malformed("usage: expect scale REF \"X Y Z\"");
                        expectNear(w[2] + " scaled", worldScale(api.object(w[2])),
                                   triple(w[3], "expect scale REF \"X Y Z\""));
                      }});
  commands.push_back({"expect texture", expectTexture});
}

}  // namespace tg::app
