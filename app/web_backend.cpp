#include "app/web_backend.h"

#include <string>

#include "services/link_opener.h"

extern "C" void tg_web_open_link(const char* url);

namespace tg::app {

void BrowserLinkOpener::open(std::string_view url) {
  if (!isOpenableLink(url)) {
    logRefusedLink(log_, url);
    return;
  }
  trace_.record("open-url " + std::string(url));
  tg_web_open_link(std::string(url).c_str());
}

void WebBackend::begin(Trace& trace, Log& log) {
  trace_ = &trace;
  log_ = &log;
  headset_ = std::make_unique<detail::SimulatedHeadset>(trace);
  links_ = std::make_unique<BrowserLinkOpener>(log, trace);
  gyro_ = std::make_unique<detail::SimulatedGyroscope>(trace, gyroscope_);
  window_.screen().bind(&trace);
  // A phone: the page is touched, and the location comes from the browser.
  app_ = std::make_unique<detail::RuntimeApplication>(trace, PlatformKind::Mobile);
  window_.quality().bind(&trace);
  window_.quality().restart();
  window_.textInput().end();
}

void WebBackend::attach(detail::Engine& engine) {
  engine_ = &engine;
  window_.attach(&engine, log_, trace_);
  headset_->useClock(engine.context().clock);
}

void WebBackend::detach(detail::Engine& engine) {
  if (engine_ != &engine) return;
  engine_ = nullptr;
  window_.attach(nullptr, nullptr, nullptr);
}

void WebBackend::present() {
  if (window_.changedSinceLastDraw()) window_.draw();
}

}  // namespace tg::app
