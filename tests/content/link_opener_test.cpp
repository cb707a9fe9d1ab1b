/*
 * Checks which links may be opened and what is reported when one is not. The first test puts a
 * table of links through both isOpenableLink and a headless opener, so the two have to agree. The
 * second turns geo links into web map addresses, purely as strings. The last runs the desktop
 * opener against small shell scripts placed first on PATH, polls the returned handle until it
 * settles, then checks the trace and log the opener was given.
 */
#include "services/link_opener.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/headless_backend.h"

namespace tg {
namespace {

TEST(LinkOpener, OnlyWebAndMapLinksAreOpened) {
  struct Case {
    const char* url;
    bool open;
  };
  const Case cases[] = {
      {"geo:14.0962,99.2871?z=16", true},
      {"GEO:14.09,99.30", true},
      {"https://example.org/site?a=1&b=2", true},
      {"HTTP://example.org", true},
      {"", false},
      {"geo:", false},
      {"https://", false},
      {"http:///etc/passwd", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"intent://scan/#Intent;end", false},
      {"--help", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--x", false},
      {"https://example.org/;rm -rf ~", false},
      {"https://example.org/$(reboot)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    detail::MemoryLog log;
    detail::MemoryTrace trace;
    HeadlessLinkOpener opener(log, trace);
    opener.open(c.url);
    EXPECT_EQ(isOpenableLink(c.url), c.open);
    if (c.open) {
      // The link is traced as written, so GEO:14.09,99.30 keeps its capitals.
      EXPECT_EQ(trace.events(), std::vector<std::string>{std::string("open-url ") + c.url});
      EXPECT_TRUE(log.lines().empty());
    } else {
      EXPECT_TRUE(trace.events().empty());
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_NE(log.lines()[0].find("link not opened"), std::string::npos);
      // A logged link cannot forge further lines.
      EXPECT_EQ(log.lines()[0].find('\n'), std::string::npos);
    }
  }
}

// Where no application opens geo links the same place opens as a web map; only a plain place
// on Earth is copied into the address.
TEST(LinkOpener, GeoLinksBecomeTheWebMapOfTheSamePlace) {
  const std::string web = "https://www.openstreetmap.org/?";
  struct Case {
    const char* link;
    std::string address;
  };
  // A z of 16 becomes the zoom, and z=9 is found even behind q=x; a missing z or z=99 gives 15.
  // The altitude 30 and u=10 are dropped. An empty address means no map: latitude 91 and longitude
  // 181 are off the globe, and 1e1 is refused for its exponent form.
  const Case cases[] = {
      {"geo:14.0962,99.2871?z=16", web + "mlat=14.0962&mlon=99.2871#map=16/14.0962/99.2871"},
      {"geo:-33.5,151.25", web + "mlat=-33.5&mlon=151.25#map=15/-33.5/151.25"},
      {"GEO:1,2,30;u=10?q=x&z=9", web + "mlat=1&mlon=2#map=9/1/2"},
      {"geo:1,2?z=99", web + "mlat=1&mlon=2#map=15/1/2"},
      {"geo:91,0", ""},
      {"geo:0,181", ""},
      {"geo:14.09", ""},
      {"geo:1e1,2", ""},
      {"geo:1,2#x&mlat=3", ""},
      {"https://example.org", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(webMapAddress(c.link), c.address);
  }
}

// The opener's verdict: an opener that ends at once having found nothing is a failure the
// visitor is told of; one that runs on has started an application.
TEST(LinkOpener, AnOpenerThatFindsNothingSettlesAsNotOpened) {
  struct Case {
    const char* opener;
    bool opened;
  };
  // exec replaces the shell with sleep, so the started process itself runs on for three seconds.
  const Case cases[] = {{"exit 0", true}, {"exit 3", false}, {"exec sleep 3", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opener);
    const auto dir =
        std::filesystem::temp_directory_path() / ("tg-opener-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& [name, body] : {std::pair{"xdg-open", c.opener}, {"xdg-mime", "true"}}) {
      std::ofstream(dir / name) << "#!/bin/sh\n" << body << "\n";
      std::filesystem::permissions(dir / name, std::filesystem::perms::owner_all);
    }
    // Copied into a string because setenv may invalidate the pointer getenv returned; the copy
    // also restores PATH afterwards.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":" + path).c_str(), 1);
    detail::MemoryLog log;
    detail::MemoryTrace trace;
    {
      DesktopLinkOpener opener(log, trace);
      auto opening = opener.open("geo:14.0962,99.2871?z=16");
      // An opener that never settles fails the check below after 30 seconds instead of hanging the
      // run.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!opening->settled() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_TRUE(opening->settled());
      EXPECT_EQ(opening->opened(), c.opened);
    }
    ::setenv("PATH", path.c_str(), 1);
    std::filesystem::remove_all(dir);
    // A failed opening is still traced once; only the log line tells it from a success.
    EXPECT_EQ(trace.events().size(), 1u);
    EXPECT_EQ(log.lines().size(), c.opened ? 0u : 1u);
  }
}

}  // namespace
}  // namespace tg
