/*
 * Keeps a list of cameras and opens textures on them by name. Entries come from three sources,
 * test patterns, V4L2 nodes and caller-supplied makers, and the fields filled in an entry decide
 * which kind of texture it yields. The list only grows, and its first entry is the default camera,
 * so the order of adding matters. Opened textures are remembered weakly: the caller owns them,
 * while the per-frame poll reaches those still held.
 */
#include "services/camera_service.h"

#include <algorithm>
#include <charconv>

#include "services/test_pattern_camera.h"
#include "services/v4l2_camera.h"

namespace tg {

namespace {

// The whole text must be a number, so "90x" fails. It may still have written 90 to out by then, so
// callers must drop out on failure.
bool readInt(std::string_view s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc{} && p == s.data() + s.size();
}

}  // namespace

std::optional<TestPatternSpec> parseTestPatternSpec(std::string_view text, std::string& problem) {
  TestPatternSpec spec;
  // With no colon, at is npos and the whole text is compared, so plain "test" gives the default
  // spec.
  std::size_t at = text.find(':');
  if (text.substr(0, at) != "test") {
    problem = "a test camera is test[:WxH][:rotN][:mirrored][:broken], not " + std::string(text);
    return std::nullopt;
  }
  while (at != std::string_view::npos) {
    // For "test:640x480:rot90", at is 4 and next is 12, so the part is the 7 characters "640x480".
    // An empty part, as in "test:", matches no option and is refused.
    const std::size_t next = text.find(':', at + 1);
    const std::string_view part =
        text.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
    at = next;
    const std::size_t x = part.find('x');
    if (part == "mirrored") {
      spec.mirrored = true;
    } else if (part == "broken") {
      spec.broken = true;
    } else if (part.substr(0, 3) == "rot" && readInt(part.substr(3), spec.rotation) &&
               spec.rotation >= 0 && spec.rotation < 360 && spec.rotation % 90 == 0) {
    } else if (x != std::string_view::npos && readInt(part.substr(0, x), spec.width) &&
               readInt(part.substr(x + 1), spec.height) && spec.width >= 2 && spec.width <= 8192 &&
               spec.height >= 1 && spec.height <= 8192) {
    } else {
      problem = "cannot read \"" + std::string(part) + "\" in the test camera " +
                std::string(text) + " (WxH up to 8192, rot0/90/180/270, mirrored, broken)";
      return std::nullopt;
    }
  }
  return spec;
}

CameraService::CameraService(Log& log, Trace& trace, const Clock& clock)
    : log_(log), trace_(trace), clock_(clock) {}

CameraService::~CameraService() = default;

void CameraService::addTestPattern(const TestPatternSpec& spec) {
  // Counts patterns only: after two V4L2 cameras and one pattern, the next is "Test pattern 2".
  const auto n = std::count_if(entries_.begin(), entries_.end(),
                               [](const Entry& e) { return e.pattern.has_value(); });
  entries_.push_back({{"Test pattern " + std::to_string(n + 1)}, spec, {}, {}});
}

void CameraService::addV4l2Devices(const std::filesystem::path& dir) {
  for (auto& d : listV4l2Devices(dir)) {
    std::string name = d.card.empty() ? d.path.filename().string() : d.card;
    // Two cameras of one model share a card name; the node tells them apart.
    const bool taken = std::any_of(entries_.begin(), entries_.end(),
                                   [&](const Entry& e) { return e.device.name == name; });
    // Entries from earlier turns of this loop count too, so the first of two equal cards keeps the
    // plain name and the second gets its node, such as "(video2)".
    if (taken) name += " (" + d.path.filename().string() + ")";
    entries_.push_back({{std::move(name)}, std::nullopt, d.path, {}});
  }
}

void CameraService::addDevice(std::string name, TextureMaker make) {
  entries_.push_back({{std::move(name)}, std::nullopt, {}, std::move(make)});
}

std::vector<CameraDevice> CameraService::devices() const {
  std::vector<CameraDevice> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.device);
  return out;
}

CameraTextureRef CameraService::open(std::string_view deviceName, int requestedWidth,
                                     int requestedHeight) {
  // The name is the only key, so the first entry wins if two share one.
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.device.name == deviceName; });
  if (it == entries_.end()) return nullptr;
  std::shared_ptr<detail::PolledCameraTexture> t;
  if (it->make)
    t = it->make(requestedWidth, requestedHeight);
  else if (it->pattern)
    t = std::make_shared<detail::TestPatternTexture>(it->device.name, *it->pattern, log_, trace_,
                                                     clock_);
  else
    t = std::make_shared<detail::V4l2Texture>(it->device.name, it->path, requestedWidth,
                                              requestedHeight, log_, trace_);
  // Sweeping dead references at each open keeps the list from growing when cameras are opened and
  // dropped repeatedly.
  std::erase_if(live_, [](const auto& w) { return w.expired(); });
  live_.push_back(t);
  return t;
}

CameraTextureRef CameraService::openDefault(int requestedWidth, int requestedHeight) {
  if (entries_.empty()) return nullptr;
  return open(entries_.front().device.name, requestedWidth, requestedHeight);
}

void CameraService::poll() {
  // The lock holds the texture for the length of its poll. That poll must not open a camera on
  // this service, as adding to the list would invalidate this loop.
  for (const auto& w : live_)
    if (auto t = w.lock()) t->poll();
}

// One device can have several textures open, and one running is enough. The name compared is the
// texture's own, so a maker's texture must report the name passed to addDevice.
bool CameraService::capturing(std::string_view deviceName) const {
  return std::any_of(live_.begin(), live_.end(), [&](const auto& w) {
    auto t = w.lock();
    return t && t->deviceName() == deviceName && t->running();
  });
}

}  // namespace tg
