// The map's names as the pack carries them: what is read, and each way a label file is refused.

#include "engine/map_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tg::detail::MapLabel;

// The first label has every field and two places, the second leaves out rank, so both the full
// form and the default are covered.
TEST(MapLabels, NamesTheirKindsAndPlacesAreRead) {
  std::vector<MapLabel> labels;
  std::string problem;
  ASSERT_TRUE(tg::detail::parseMapLabels(
      R"({"labels": [
        {"kind": "village", "rank": 1, "th": "บ้านตลาดเก่า", "en": "Ban Talat Kao",
         "at": [[14.0909, 99.3062], [14.0905, 99.3060]]},
        {"kind": "road", "th": "ถนนตลาดเก่า", "en": "Talat Kao Road", "at": [[14.09, 99.305]]}]})",
      labels, problem))
      << problem;
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].kind, MapLabel::Kind::Village);
  EXPECT_EQ(labels[0].rank, 1);
  // Index 0 is the Thai name from "th", index 1 the English one from "en".
  EXPECT_EQ(labels[0].text(0), "บ้านตลาดเก่า");
  EXPECT_EQ(labels[0].text(1), "Ban Talat Kao");
  ASSERT_EQ(labels[0].anchors.size(), 2u);
  // Places are written latitude first, so the longitude is the second number of the pair.
  EXPECT_DOUBLE_EQ(labels[0].anchors[1].longitude, 99.3060);
  EXPECT_EQ(labels[1].rank, 0);
}

TEST(MapLabels, EachFaultIsRefusedWithWhereItIs) {
  // One byte over the anchor limit, which the messages below give as 256. At 257 bytes it also
  // exceeds the 200 allowed for a name, and would stop doing so if the anchor limit fell below
  // 200.
  const std::string many(tg::detail::kMaxLabelAnchors + 1, 'x');
  std::string places;
  // The <= makes one place more than the limit, with a comma before each but the first.
  for (std::size_t i = 0; i <= tg::detail::kMaxLabelAnchors; ++i)
    places += std::string(i ? "," : "") + "[14, 99]";
  auto one = [](const std::string& fields) { return R"({"labels": [{)" + fields + "}]}"; };
  // Valid except that it has no "at", so it serves alone as the missing-places case and as the
  // base for faults in rank and places.
  const std::string good = R"("kind": "road", "th": "ถนน", "en": "Road")";
  struct Case {
    std::string json;
    const char* problem;
  };
  // Each message names the field at fault, except where the text is not JSON at all, which
  // includes a name with invalid UTF-8. Latitude 89 is refused although it exists on Earth, so the
  // accepted range is narrower than the globe.
  const Case cases[] = {
      {"not json", "not JSON"},
      {R"({"labels": 3})", "labels: expected a list"},
      {R"([1, 2])", "labels: expected a list"},
      {one(R"("kind": "castle", "th": "a", "en": "b", "at": [[1, 2]])"),
       "labels[0].kind: expected village, road, site or water"},
      {one(good + R"(, "rank": -1, "at": [[1, 2]])"),
       "labels[0].rank: expected a whole number from 0 to 99"},
      {one(R"("kind": "road", "en": "Road", "at": [[1, 2]])"), "labels[0].th: expected a name"},
      {one(R"("kind": "road", "th": "ถนน", "en": "", "at": [[1, 2]])"),
       "labels[0].en: expected a name"},
      {one(R"("kind": "road", "th": "ถนน", "en": ")" + many + R"(", "at": [[1, 2]])"),
       "labels[0].en: expected a name of 1 to 200 bytes"},
      {one(good), "labels[0].at: expected 1 to 256 [lat, lon] places"},
      {one(good + R"(, "at": [])"), "labels[0].at: expected 1 to 256"},
      {one(good + R"(, "at": [)" + places + "]"), "labels[0].at: expected 1 to 256"},
      {one(good + R"(, "at": [[1]])"), "labels[0].at: expected [lat, lon] places"},
      {one(good + R"(, "at": [["14", 99]])"), "labels[0].at: expected [lat, lon] places"},
      {one(good + R"(, "at": [[89, 99]])"), "labels[0].at: a place out of range"},
      {one(good + R"(, "at": [[14, 1e300]])"), "labels[0].at: a place out of range"},
      // A name that is not UTF-8.
      {one(R"("kind": "road", "th": ")" + std::string("\xff\xfe") +
           R"(", "en": "b", "at": [[1, 2]])"),
       "not JSON"},
  };
  for (const Case& c : cases) {
    // Starts with one label already in the list, so the emptiness check shows that a refusal
    // clears what the caller passed in.
    std::vector<MapLabel> labels{MapLabel{}};
    std::string problem;
    EXPECT_FALSE(tg::detail::parseMapLabels(c.json, labels, problem)) << c.problem;
    EXPECT_TRUE(labels.empty()) << c.problem;
    // Matched as a substring, so the table may give just the start of a message.
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem << " / " << c.problem;
  }
  // A file past the size bound is not read at all.
  std::vector<MapLabel> labels;
  std::string problem;
  // Spaces alone are not JSON either; looking for "more than" shows that the size check answered
  // before the parser.
  EXPECT_FALSE(tg::detail::parseMapLabels(std::string(tg::detail::kMaxLabelFileBytes + 1, ' '),
                                          labels, problem));
  EXPECT_NE(problem.find("more than"), std::string::npos) << problem;
  EXPECT_FALSE(tg::detail::loadMapLabels("/nonexistent/labels.json", labels, problem));
  EXPECT_NE(problem.find("no such label file"), std::string::npos) << problem;
}

}  // namespace
