#include "app/web_backend.h"

#include <string>

#include "services/link_opener.h"

extern "C" void tg_web_open_link(const char* url, const char* webMap);

namespace tg::app {

std::shared_ptr<LinkOpening> BrowserLinkOpener::open(std::string_view url) {
  if (!isOpenableLink(url)) {
    logRefusedLink(log_, url);
    return std::make_shared<SettledLinkOpening>(false);
  }
  trace_.record("open-url " + std::string(url));
  // Where the browser has no way to a map application, a geo link opens the web map's page.
  tg_web_open_link(std::string(url).c_str(), webMapAddress(url).c_str());
  return std::make_shared<SettledLinkOpening>(true);
}

}  // namespace tg::app
