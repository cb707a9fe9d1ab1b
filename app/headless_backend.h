#pragma once
// The headless backend: a portrait screen (1080x1920 unless told), no sound, no window, links
// that are only recorded. Every platform effect goes to the trace, so scripts and tests can
// assert on it.

#include <memory>

#include "engine/backend.h"
#include "engine/headless_backend.h"
#include "engine/simulated_gyroscope.h"
#include "platform/application.h"
#include "services/link_opener.h"
#include "services/quality_headless.h"

namespace tg::app {

class HeadlessBackend final : public detail::Backend {
 public:
  // The screen's size in pixels while held in portrait.
  HeadlessBackend(PlatformKind platform, bool gyroscope, int screenWidth = 1080,
                  int screenHeight = 1920)
      : platform_(platform),
        gyroscope_(gyroscope),
        screenWidth_(screenWidth),
        screenHeight_(screenHeight) {}

  std::string_view name() const override { return "headless"; }
  void begin(Trace& trace, Log& log) override;
  Screen& screen() override { return *screen_; }
  Application& application() override { return *app_; }
  Audio& audio() override { return *audio_; }
  Headset& headset() override { return *headset_; }
  Links& links() override { return *links_; }
  Quality& quality() override { return *quality_; }
  detail::SimulatedGyroscope& gyroscope() override { return *gyro_; }
  TextInput& textInput() override { return textInput_; }
  void attach(detail::Engine& engine) override;
  void detach(detail::Engine&) override {}
  bool draws() const override { return false; }
  void present() override {}
  void windowPoint(Vec2 p, int& x, int& y) const override;
  void setLive(bool) override {}
  bool screenshot(const std::filesystem::path& file, std::string& error) override;

 private:
  PlatformKind platform_;
  bool gyroscope_;
  int screenWidth_, screenHeight_;
  // Null until begin(), and replaced by each later one, so a reference taken from an accessor must
  // not be kept across launches.
  std::unique_ptr<detail::HeadlessScreen> screen_;
  std::unique_ptr<detail::HeadlessApplication> app_;
  std::unique_ptr<detail::SimulatedHeadset> headset_;
  std::unique_ptr<detail::HeadlessAudio> audio_;
  std::unique_ptr<HeadlessLinkOpener> links_;
  std::unique_ptr<HeadlessQuality> quality_;
  std::unique_ptr<detail::SimulatedGyroscope> gyro_;
  // Held by value and kept across launches; begin() calls its end() instead of replacing it.
  detail::HeadlessTextInput textInput_;
};

}  // namespace tg::app
