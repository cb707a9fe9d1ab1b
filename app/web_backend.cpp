/*
 * Passes a link to the browser once isOpenableLink() accepts it, recording it in the trace first;
 * others are only logged.
 */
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

}  // namespace tg::app
