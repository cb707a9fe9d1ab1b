/*
 * Follows a survey record from typed text to the query a collection server decodes. The request
 * builders are first compared with literal strings. The fixture tests then put a SurveyRig on a
 * loopback server, or on an address where nothing listens, confirm a record through the panel and
 * read back the log, the status, the outbox and the requests received. Transfers advance only
 * while frames run, so a test waits with runUntil before it reads a result. The last test drives
 * InputField alone, whose limit and refusals decide which text can reach a request.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "location/save_location_data.h"
#include "store_files.h"
#include "survey_rig.h"

namespace tg::surveytest {
namespace {

TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
  struct Case {
    std::string in, out;
  };
  // Encoding works on bytes, not letters, with upper-case hex: "ป" is the three bytes E0 B8 9B and
  // becomes "%E0%B8%9B". A "%" in the input is encoded too, so "100%" gives "100%25". The last row
  // passes its length, 3, because a string built from the bare literal would end at the leading
  // NUL.
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"Gate A", "Gate%20A"},
      {"a&b;c=d", "a%26b%3Bc%3Dd"},
      {"100%+/?#", "100%25%2B%2F%3F%23"},
      {"ประตู", "%E0%B8%9B%E0%B8%A3%E0%B8%B0%E0%B8%95%E0%B8%B9"},
      {std::string("\x00\x7f\xff", 3), "%00%7F%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(percentEncode(c.in), c.out) << c.in;
}

TEST(SurveyRequest, JoinsTheTwelvePieces) {
  // Each value except the file ends in ";", which stands before the "&" and so belongs to the
  // decoded value. The file gets ".txt" instead.
  EXPECT_EQ(surveyRequest("http://collect.example", "site1", "14.0911884307861", "99.3058776855469",
                          "Gate", "0.05"),
            "http://collect.example/gateway/tallowmere/test/write.php?file=site1.txt&lat="
            "14.0911884307861;&long=99.3058776855469;&name=Gate;&radius=0.05;");
}

class SurveyUpload : public ::testing::Test {
 protected:
  // A test body's rigs are destroyed before these members, so the outbox directory and the server
  // outlive the uploads that use them.
  TempDir data;
  CollectionServer server;
};

// The server splits the query at "&" and decodes each value: it gets every name back exactly,
// followed by the fixed ";".
TEST_F(SurveyUpload, ServerDecodesEveryNameUnchanged) {
  const std::string names[] = {"Gate", "Main Gate", "Tom & Jerry", "a;b", "ประตูน้ำตก", " "};
  SurveyRig rig(data.path, server.base());
  for (const auto& name : names) rig.confirm("site1", name, "0.05");
  // Waits for the answers in the client's log, not for server.received(), which already grows
  // before the server answers. The outbox check below needs the answers handled.
  ASSERT_TRUE(rig.runUntil([&] {
    return rig.logged(lineStartsWith("Received: ")) == static_cast<long>(std::size(names));
  }));

  // Requests are in flight together, so they may arrive in any order.
  const auto got = server.received();
  ASSERT_EQ(got.size(), std::size(names));
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    auto it = std::find_if(got.begin(), got.end(),
                           [&](const Received& r) { return r.name == name + ";"; });
    ASSERT_NE(it, got.end());
    EXPECT_EQ(it->file, "site1.txt");
    EXPECT_EQ(it->lat, "14.0911884307861;");
    EXPECT_EQ(it->lon, "99.3058776855469;");
    EXPECT_EQ(it->radius, "0.05;");
    // The Part's example, byte for byte on the wire.
    if (name == "Gate") {
      EXPECT_EQ(it->target, std::string(kWritePath) +
                                "?file=site1.txt&lat=14.0911884307861;&long=99.3058776855469;"
                                "&name=Gate;&radius=0.05;");
    }
  }
  // The field holds the request of the latest confirmation, here the name " ", hence "%20".
  EXPECT_EQ(
      rig.survey().pathSaveLocation,
      server.base() + kWritePath +
          "?file=site1.txt&lat=14.0911884307861;&long=99.3058776855469;&name=%20;&radius=0.05;");
  EXPECT_EQ(rig.logged(lineStartsWith("Received: saved")), static_cast<long>(std::size(names)));
  EXPECT_EQ(rig.outbox->waiting().size(), 0u);
}

TEST_F(SurveyUpload, EmptyFileIdIsSentAsAnEmptyValue) {
  SurveyRig rig(data.path, server.base());
  // The file id may be empty, unlike the name and the radius: ".txt" is still appended, so the
  // record goes out.
  rig.confirm("", "Gate", "0.05");
  ASSERT_TRUE(rig.runUntil([&] { return server.received().size() == 1; }));
  EXPECT_EQ(server.received().front().file, ".txt");
}

// What the panel refuses to send: it stays open with the typed texts and says why.
TEST_F(SurveyUpload, RefusedRecordsSayWhyAndSendNothing) {
  struct Case {
    bool withFix;
    std::string name, radius, language, message;
  };
  const Case cases[] = {
      {false, "Gate", "0.05", "EN", "No GPS fix: the position cannot be saved"},
      {false, "Gate", "0.05", "TH", "ไม่พบสัญญาณ GPS จึงบันทึกตำแหน่งไม่ได้"},
      {true, "", "0.05", "EN", "Enter a name"},
      {true, "Gate", "", "EN", "The radius must be a number, such as 0.05"},
      {true, "Gate", "50 m", "TH", "รัศมีต้องเป็นตัวเลข เช่น 0.05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + "/" + c.radius + "/" + c.language);
    SurveyRig rig(data.path, server.base(), c.withFix);
    rig.prefs.setString("language", c.language);
    rig.frames(3);
    // Makes sure the row's starting state holds, so that a refusal cannot come from the wrong
    // cause.
    EXPECT_EQ(rig.manager().hasPositionFix(), c.withFix);
    rig.confirm("site1", c.name, c.radius);
    EXPECT_EQ(rig.message(), c.message);
    EXPECT_TRUE(rig.survey().panelConfirm.activeSelf());
    EXPECT_EQ(rig.input(&SurveyPanel::namePrefab).text(), c.name);
    if (!c.withFix) {
      EXPECT_EQ(rig.survey().saveLocation->text, "") << "no 0, 0 on the panel";
    }
    // Gives an upload started by mistake some frames in which to show itself.
    rig.frames(10);
    EXPECT_TRUE(rig.survey().pathSaveLocation.empty());
    EXPECT_EQ(rig.outbox->waiting().size(), 0u);
  }
  // One server serves all the rows, so a single check after the loop covers them.
  EXPECT_TRUE(server.received().empty());
}

TEST_F(SurveyUpload, StatusLineTellsSentFromSavedForRetry) {
  SurveyRig sent(data.path, server.base());
  sent.prefs.setString("language", "EN");
  sent.confirm("site1", "Gate", "0.05");
  EXPECT_EQ(sent.message(), "");
  ASSERT_TRUE(sent.runUntil([&] { return sent.logged(lineStartsWith("Received: ")) == 1; }));
  EXPECT_EQ(sent.status(), "Sent");

  // The first rig is still alive with its outbox in data.path, so the second needs its own
  // directory to count only its own record.
  TempDir other;
  SurveyRig waiting(other.path, closedBase());
  waiting.prefs.setString("language", "TH");
  waiting.confirm("site1", "Gate", "0.05");
  ASSERT_TRUE(waiting.runUntil([&] { return waiting.logged(lineStartsWith("Error: ")) == 1; }));
  EXPECT_EQ(waiting.status(), "บันทึกไว้แล้ว จะส่งอีกครั้ง");
  EXPECT_EQ(waiting.outbox->waiting().size(), 1u);
  // Opening the panel again starts a fresh report.
  waiting.manager().OnSvaeLocation();
  EXPECT_EQ(waiting.status(), "");
}

// The status says what became of the record, and the typed values stay in the panel until the
// record is safe: kept on the device, or sent.
TEST_F(SurveyUpload, TheStatusSaysWhetherTheRecordIsKeptAndTheFieldsStayUntilItIs) {
  struct Case {
    const char* what;
    bool outboxUsable;  // false: a directory stands where its file should be
    bool diskFull;      // while the record is confirmed
    bool serverUp;
    std::string language, status;
    bool fieldsKept;
  };
  const Case cases[] = {
      {"kept, no answer", true, false, false, "EN", "Saved; will be sent again", false},
      {"no outbox, no answer", false, false, false, "EN", "Not saved: neither sent nor kept", true},
      {"no outbox, no answer, in Thai", false, false, false, "TH", "ไม่ได้บันทึก: ไม่ได้ส่งและไม่ได้เก็บไว้",
       true},
      {"a full disk, no answer", true, true, false, "EN", "Not saved: neither sent nor kept", true},
      {"no outbox, sent", false, false, true, "EN", "Sent", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // SQLite cannot open a directory as a database file, so the rig starts without a usable
    // outbox.
    if (!c.outboxUsable) std::filesystem::create_directories(dir.path / "survey_outbox.sqlite");
    SurveyRig rig(dir.path, c.serverUp ? server.base() : closedBase());
    rig.prefs.setString("language", c.language);
    {
      // The disk is full only from emplace() to the end of this block. The rig opened its outbox
      // before that, so what fails is storing the record, not opening the file.
      std::optional<testsupport::NoRoomOnDisk> full;
      if (c.diskFull) full.emplace();
      rig.confirm("site1", "Gate", "0.05");
    }
    // One record ends in either an answer or an error, so the sum reaches 1 whether or not the row
    // has a server.
    ASSERT_TRUE(rig.runUntil([&] {
      return rig.logged(lineStartsWith("Received: ")) + rig.logged(lineStartsWith("Error: ")) == 1;
    }));
    EXPECT_EQ(rig.status(), c.status);
    // The panel closes in every row, even where the typed values are kept for another try.
    EXPECT_FALSE(rig.survey().panelConfirm.activeSelf());
    const std::string expected[] = {"site1", "Gate", "0.05"};
    const auto fields = {&SurveyPanel::fileID, &SurveyPanel::namePrefab, &SurveyPanel::areaRadius};
    std::size_t i = 0;
    // The index moves only when the fields are kept, pairing "site1", "Gate" and "0.05" with the
    // fields in list order.
    for (auto f : fields) EXPECT_EQ(rig.input(f).text(), c.fieldsKept ? expected[i++] : "");
  }
}

TEST_F(SurveyUpload, ClosingSendsNothingAndKeepsTheTexts) {
  SurveyRig rig(data.path, server.base());
  LocationManager& m = rig.manager();
  // Both numbers are exact in binary, so the expected texts do not depend on rounding.
  m.currentLocation = {14.5, 99.25, 0};
  m.OnSvaeLocation();
  EXPECT_TRUE(m.survey.panelConfirm.activeSelf());
  EXPECT_FALSE(m.survey.saveButton.gameObject().activeSelf());
  EXPECT_EQ(m.survey.saveLocation->text, "14.5, 99.25");
  EXPECT_EQ(m.survey.getLat, "14.5");
  EXPECT_EQ(m.survey.getLon, "99.25");
  rig.input(&SurveyPanel::fileID).typeText("site2");
  rig.input(&SurveyPanel::namePrefab).typeText("Cave");

  m.OnClosePanel();
  rig.frames(10);
  EXPECT_FALSE(m.survey.panelConfirm.activeSelf());
  EXPECT_TRUE(m.survey.saveButton.gameObject().activeSelf());
  EXPECT_EQ(rig.input(&SurveyPanel::fileID).text(), "site2");
  EXPECT_EQ(rig.input(&SurveyPanel::namePrefab).text(), "Cave");
  // rfind with position 0 matches only at the start of the event. The trace would show a request
  // even if it never reached the server.
  for (const auto& e : rig.trace.events()) EXPECT_EQ(e.rfind("web-get", 0), std::string::npos) << e;
  EXPECT_TRUE(server.received().empty());
  EXPECT_TRUE(m.survey.pathSaveLocation.empty());
}

TEST_F(SurveyUpload, ConfirmingEmptiesTheFieldsAndClosesAtOnce) {
  SurveyRig rig(data.path, server.base());
  rig.confirm("site1", "Gate", "0.05");
  LocationManager& m = rig.manager();
  // No frame has run since the confirmation, so closing and emptying must happen within the call
  // itself.
  EXPECT_FALSE(m.survey.panelConfirm.activeSelf());
  EXPECT_TRUE(m.survey.saveButton.gameObject().activeSelf());
  for (auto f : {&SurveyPanel::fileID, &SurveyPanel::namePrefab, &SurveyPanel::areaRadius})
    EXPECT_EQ(rig.input(f).text(), "");
  ASSERT_TRUE(rig.runUntil([&] { return rig.logged(lineStartsWith("Received: ")) == 1; }));
}

// The position sent is the one captured when the panel opened, even after a move.
TEST_F(SurveyUpload, TwoConfirmationsSendTwoIdenticalRequests) {
  SurveyRig rig(data.path, server.base());
  rig.confirm("site1", "Gate", "0.05");
  // A copy, because the next confirmation writes the same field again.
  const std::string first = rig.survey().pathSaveLocation;
  rig.confirm("site1", "Gate", "0.05");
  // Equal records are not merged: confirming twice must yield two requests.
  ASSERT_TRUE(rig.runUntil([&] { return server.received().size() == 2; }));
  const auto got = server.received();
  EXPECT_EQ(got[0].target, got[1].target);
  EXPECT_EQ(rig.survey().pathSaveLocation, first);
}

TEST_F(SurveyUpload, LongInputIsCutAtTheLimitAndStaysWellFormed) {
  // 300 Thai letters (three bytes each) with a space and "&" among them.
  std::string typed;
  // The space and the "&" sit at positions 100 and 200, inside the 256 code points that are kept,
  // so the cut text still needs encoding.
  for (int i = 0; i < 300; ++i) typed += i == 100 ? " " : i == 200 ? "&" : "ก";
  SurveyRig rig(data.path, server.base());
  rig.confirm("site1", typed, "0.05");
  ASSERT_TRUE(rig.runUntil([&] { return server.received().size() == 1; }));
  const std::string name = server.received().front().name;
  ASSERT_EQ(name.back(), ';');
  // The limit counts code points: 254 letters of three bytes plus two single bytes make 764 bytes.
  // A cut at 256 bytes would split the 86th letter.
  EXPECT_EQ(name.substr(0, name.size() - 1), typed.substr(0, utf8::prefixBytes(typed, 256)));
  EXPECT_EQ(utf8::length(name), 257u);
  // A complete radius after the long name shows that the name was cut, not the finished request.
  EXPECT_EQ(server.received().front().radius, "0.05;");
}

TEST(InputFieldTyping, LimitCountsCodePointsAndRefusesBrokenText) {
  struct Case {
    std::string typed;
    int limit;
    bool accepted;
    std::string held;
  };
  // A limit of 0 means no limit. Text that is too long is shortened and still accepted, while
  // malformed UTF-8 is refused whole and leaves the old text in place.
  const Case cases[] = {
      {"abc", 2, true, "ab"},
      {"กขค", 2, true, "กข"},
      {"😀x", 1, true, "😀"},
      {"abc", 0, true, "abc"},
      {"ab\xff", 5, false, "old"},
      {"\xe0\xb8", 5, false, "old"},      // cut short
      {"\xc0\xaf", 5, false, "old"},      // overlong "/"
      {"\xed\xa0\x80", 5, false, "old"},  // surrogate
  };
  for (const auto& c : cases) {
    InputField f;
    f.characterLimit = c.limit;
    // Starting from "old" tells a refusal from a replacement, and shows that typeText replaces the
    // text instead of adding to it.
    f.setText("old");
    EXPECT_EQ(f.typeText(c.typed), c.accepted) << c.typed;
    EXPECT_EQ(f.text(), c.held) << c.typed;
  }
  InputField f;
  f.characterLimit = 3;
  f.insert("กข");
  // insert adds to the text and takes what fits: two letters are held and the limit is 3, so "ค"
  // goes in and "ง" is dropped.
  f.insert("คง");
  EXPECT_EQ(f.text(), "กขค");
  // Removes a whole code point, here three bytes, so the text stays valid UTF-8.
  f.backspace();
  EXPECT_EQ(f.text(), "กข");
}

}  // namespace
}  // namespace tg::surveytest
