/*
 * Checks how a survey query string is turned into either a record or a text that says why it was
 * refused. parseSurveyQuery returns a variant, and both tests walk a table of queries: the first
 * expects a SurveyRecord and compares each field, the second expects the string and looks for a
 * fragment of the reason. A new rule of the parser needs a row in the table of the side it falls
 * on.
 */
#include <gtest/gtest.h>

#include "survey_query.h"

namespace tg::servertest {
namespace {

using server::parseSurveyQuery;
using server::SurveyRecord;

// Queries as the app builds them (its own percent-encoded Thai request among them), and as a
// hand-typed or broken client sends them.
TEST(SurveyQuery, ReadsTheAppsRequests) {
  // In these queries the values other than file end in a ";" that belongs to the format and is
  // dropped. It is dropped before percent-decoding, which is why the encoded one in x%3By.txt
  // survives as "x;y.txt".
  const struct {
    const char* query;
    const char* file;
    double lat, lon;
    const char* name;
    double radius;
  } cases[] = {
      {"file=site1.txt&lat=14.0911884307861;&long=99.3058776855469;&name=Gate;&radius=0.05;",
       "site1.txt", 14.0911884307861, 99.3058776855469, "Gate", 0.05},
      {"file=site1.txt&lat=14.0911884307861;&long=99.3058776855469;&name=%E0%B8%9B%E0%B8%A3%E0%B8"
       "%B0%E0%B8%95%E0%B8%B9%20%26%20Gate;&radius=0.05;",
       "site1.txt", 14.0911884307861, 99.3058776855469, "ประตู & Gate", 0.05},
      // "+" is a plus, not a space; lower-case hex decodes too; a value without its ";".
      {"file=a%2Bb.txt&lat=-1.5;&long=100&name=A+B%3d;&radius=1e-2;", "a+b.txt", -1.5, 100,
       "A+B=", 0.01},
      // Keys in any order; an encoded ";" is the value's own and stays.
      {"radius=0.020;&name=Wat;&long=99.3;&lat=14.09;&file=x%3By.txt", "x;y.txt", 14.09, 99.3,
       "Wat", 0.02},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const auto parsed = parseSurveyQuery(c.query);
    // The streamed std::get runs only when the assertion fails, and then the variant does hold the
    // string; on a parsed record it would throw.
    ASSERT_TRUE(std::holds_alternative<SurveyRecord>(parsed)) << std::get<std::string>(parsed);
    const auto& r = std::get<SurveyRecord>(parsed);
    EXPECT_EQ(r.file, c.file);
    EXPECT_DOUBLE_EQ(r.lat, c.lat);
    EXPECT_DOUBLE_EQ(r.lon, c.lon);
    EXPECT_EQ(r.name, c.name);
    EXPECT_DOUBLE_EQ(r.radius, c.radius);
  }
}

TEST(SurveyQuery, RefusesWhatIsNoRecordWithTheReason) {
  // A complete, valid query. Rows that append to it fail for the added part alone, such as a
  // second lat.
  const std::string ok = "file=s.txt&lat=14;&long=99;&name=Gate;&radius=0.05;";
  const struct {
    // Owned strings, because some rows are joined at run time and a pointer into such a temporary
    // would dangle.
    std::string query;
    // A fragment, not the whole message, so the parser may say more around it.
    const char* reason;
  } cases[] = {
      {"", "parameter \"file\" is missing"},
      {"file=s.txt&lat=14;&long=99;&name=Gate;", "parameter \"radius\" is missing"},
      {ok + "&lat=1;", "parameter \"lat\" is given twice"},
      {ok + "&admin=1", "unknown parameter \"admin\""},
      {"file=s.txt&lat=abc;&long=99;&name=Gate;&radius=0.05;", "lat is not a number: \"abc\""},
      {"file=s.txt&lat=;&long=99;&name=Gate;&radius=0.05;", "lat is not a number"},
      {"file=s.txt&lat=14;&long=99;&name=Gate;&radius=;", "radius is not a number"},
      {"file=s.txt&lat=91;&long=99;&name=Gate;&radius=0.05;", "lat 91 is out of range"},
      {"file=s.txt&lat=14;&long=-180.5;&name=Gate;&radius=0.05;", "long -180.5 is out of range"},
      {"file=s.txt&lat=14;&long=99;&name=Gate;&radius=0;", "radius must be more than 0"},
      {"file=s.txt&lat=14;&long=99;&name=Gate;&radius=250;", "radius 250 is out of range"},
      {"file=s.txt&lat=nan;&long=99;&name=Gate;&radius=0.05;", "lat is not a number"},
      {"file=s.txt&lat=14;&long=99;&name=;&radius=0.05;", "name is empty"},
      {"file=s.txt&lat=14;&long=99;&name=Ga%3Bte;&radius=0.05;", "name holds \";\""},
      {"file=s.txt&lat=14;&long=99;&name=%ZZ;&radius=0.05;", "name: \"%\" without two hex"},
      {"file=s.txt&lat=14;&long=99;&name=%E0%B8;&radius=0.05;", "name is not plain UTF-8"},
      {"file=s.txt&lat=14;&long=99;&name=a%0Ab;&radius=0.05;", "name is not plain UTF-8"},
      {"file=s.txt&lat=14;&long=99;&name=" + std::string(257, 'n') + ";&radius=0.05;",
       "name is longer than 256 characters"},
      {"file=" + std::string(200, 'f') + "&lat=14;&long=99;&name=G;&radius=0.05;",
       "file is longer than 128 bytes"},
      {ok + "&" + std::string(5000, 'x'), "longer than 4096 bytes"},
  };
  for (const auto& c : cases) {
    // Cuts the trace to 120 bytes, since one query is over 5000 long; on the empty query substr(0,
    // 120) gives an empty string.
    SCOPED_TRACE(c.query.substr(0, 120));
    const auto parsed = parseSurveyQuery(c.query);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_NE(std::get<std::string>(parsed).find(c.reason), std::string::npos)
        << std::get<std::string>(parsed);
  }
}

}  // namespace
}  // namespace tg::servertest
