/*
 * Runs a table of links through isOpenableLink and HeadlessLinkOpener and expects both to agree:
 * an accepted link becomes one trace event, a refused one becomes one log line and nothing else.
 */
#include "services/link_opener.h"

#include <gtest/gtest.h>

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
      // The link is passed on unchanged, so "GEO:" keeps its capitals.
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

}  // namespace
}  // namespace tg
