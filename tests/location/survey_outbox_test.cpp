#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include <sqlite3.h>

#include "survey_rig.h"

namespace tg::surveytest {
namespace {

// A record kept and then the process gone without any shutdown: the next open still has it.
TEST(SurveyOutboxStore, RecordsSurviveAnAbruptEndInOrder) {
  TempDir data;
  {
    auto box = SqliteSurveyOutbox::open(data.path, nullptr);
    EXPECT_FALSE(box->inMemory());
    box->keep("http://a/1");
    const auto second = box->keep("http://a/2");
    box->keep("http://a/3");
    box->remove(second);
  }
  auto box = SqliteSurveyOutbox::open(data.path, nullptr);
  const auto waiting = box->waiting();
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(waiting[0].request, "http://a/1");
  EXPECT_EQ(waiting[1].request, "http://a/3");
  EXPECT_LT(waiting[0].id, waiting[1].id);
}

void runSql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An outbox as an earlier build wrote it: our table, no mark, `n` long records.
void earlierOutbox(const std::filesystem::path& file, int n) {
  runSql(file,
         "CREATE TABLE outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, request TEXT NOT NULL);"
         "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
             std::to_string(n) +
             ") INSERT INTO outbox (request) SELECT 'http://a/' || i || '?' || "
             "printf('%.300c', 'x') FROM k");
}

TEST(SurveyOutboxStore, ForeignOrDamagedFilesAreMovedAsideKeepingWhatCanBeRead) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    // Records of the old file found waiting afterwards: exactly, or at least one but fewer.
    int copied;
  } cases[] = {
      {"bytes that are no database",
       [](const auto& f) { std::ofstream(f) << std::string(4096, 'x'); }, 0},
      {"another program's database",
       [](const auto& f) { runSql(f, "CREATE TABLE customers(name TEXT)"); }, 0},
      {"an outbox table of another schema",
       [](const auto& f) {
         runSql(f,
                "CREATE TABLE outbox(id INTEGER PRIMARY KEY, url TEXT);"
                "INSERT INTO outbox(url) VALUES('http://b/1')");
       },
       0},
      {"another application's mark",
       [](const auto& f) {
         earlierOutbox(f, 3);
         runSql(f, "PRAGMA application_id=1234");
       },
       3},
      {"a damaged page",
       [](const auto& f) {
         earlierOutbox(f, 200);
         std::string bytes = readAll(f);
         // The last page holds the newest records; the ones before it stay readable.
         bytes.replace(bytes.size() - 4096, 4096, std::string(4096, '\xAB'));
         std::ofstream(f, std::ios::binary) << bytes;
       },
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir data;
    const auto file = data.path / "survey_outbox.sqlite";
    c.make(file);
    const std::string original = readAll(file);
    std::vector<std::string> reports;
    auto box =
        SqliteSurveyOutbox::open(data.path, [&](std::string_view l) { reports.emplace_back(l); });
    EXPECT_FALSE(box->inMemory());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("moved aside"), std::string::npos) << reports[0];
    const auto waiting = box->waiting();
    if (c.copied >= 0) {
      EXPECT_EQ(waiting.size(), static_cast<std::size_t>(c.copied));
    } else {
      EXPECT_GT(waiting.size(), 0u);
      EXPECT_LT(waiting.size(), 200u);
    }
    for (std::size_t i = 0; i < waiting.size(); ++i)
      EXPECT_TRUE(waiting[i].request.starts_with("http://a/" + std::to_string(i + 1) + "?"));
    EXPECT_NE(reports[0].find(std::to_string(waiting.size()) + " waiting records copied"),
              std::string::npos)
        << reports[0];
    EXPECT_NE(box->keep("http://a/new"), 0);
    // The file moved aside is the file as it was found.
    std::size_t aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(data.path)) {
      if (e.path().filename().string().starts_with("survey_outbox.sqlite.corrupt-")) {
        ++aside;
        EXPECT_EQ(readAll(e.path()), original);
      }
    }
    EXPECT_EQ(aside, 1u);
  }
}

TEST(SurveyOutboxStore, AnUnmarkedOutboxOfAnEarlierBuildIsKept) {
  TempDir data;
  earlierOutbox(data.path / "survey_outbox.sqlite", 2);
  std::vector<std::string> reports;
  auto box =
      SqliteSurveyOutbox::open(data.path, [&](std::string_view l) { reports.emplace_back(l); });
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(box->waiting().size(), 2u);
}

// Nothing listens: each record is logged as an error and waits. After a kill, the next map
// start sends them again, oldest first and byte for byte, and the answers empty the outbox.
TEST(SurveyOutboxUpload, FailedRecordsWaitAndDrainOnTheNextStart) {
  TempDir data;
  // A port that had a server a moment ago: down while the records are made, up again later.
  int port = 0;
  std::string base;
  {
    CollectionServer probe;
    port = probe.port();
    base = probe.base();
  }
  std::vector<std::string> sent;
  {
    SurveyRig rig(data.path, base);
    rig.confirm("site1", "First", "0.05");
    sent.push_back(rig.manager().pathSaveLocation);
    rig.confirm("site2", "Second & last", "0.1");
    sent.push_back(rig.manager().pathSaveLocation);
    ASSERT_TRUE(rig.runUntil([&] { return rig.logged("Error: ") == 2; }));
    EXPECT_EQ(rig.outbox->waiting().size(), 2u);
  }
  CollectionServer server(port);
  SurveyRig rig(data.path, base);
  EXPECT_EQ(rig.logged("Retry: "), 2);
  ASSERT_TRUE(rig.runUntil([&] { return rig.logged("Received: ") == 2; }));
  // Started oldest first, each exactly as first built; in flight together, they may reach the
  // server in either order.
  std::vector<std::string> started;
  for (const auto& e : rig.trace.events())
    if (e.rfind("web-get ", 0) == 0) started.push_back(e.substr(8));
  EXPECT_EQ(started, sent);
  std::vector<std::string> arrived;
  for (const auto& r : server.received()) arrived.push_back(base + r.target);
  std::sort(arrived.begin(), arrived.end());
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(arrived, sent);
  EXPECT_TRUE(rig.outbox->waiting().empty());
}

TEST(SurveyOutboxUpload, RetriesGoFirstOnTheNextConfirmation) {
  TempDir data;
  CollectionServer server;
  SurveyRig rig(data.path, server.base());
  rig.manager().serverBaseAddress = closedBase();
  rig.confirm("site1", "Lost", "0.05");
  ASSERT_TRUE(rig.runUntil([&] { return rig.logged("Error: ") == 1; }));

  rig.manager().serverBaseAddress = server.base();
  rig.confirm("site2", "New", "0.05");
  EXPECT_EQ(rig.logged("Retry: "), 1);
  // The old record still points at its own address and fails again; the new one arrives.
  ASSERT_TRUE(rig.runUntil([&] { return rig.logged("Error: ") == 2 && rig.logged("Received: "); }));
  ASSERT_EQ(server.received().size(), 1u);
  EXPECT_EQ(server.received()[0].name, "New;");
  ASSERT_EQ(rig.outbox->waiting().size(), 1u);
  EXPECT_NE(rig.outbox->waiting()[0].request.find("name=Lost;"), std::string::npos);
  // A record on its way is not sent twice by a confirmation made meanwhile.
  rig.confirm("site3", "Third", "0.05");
  rig.confirm("site4", "Fourth", "0.05");
  EXPECT_EQ(rig.logged("Retry: "), 2);
}

// An answer means the server had the record, an error status too, and it leaves; a server that
// says to try later (503 for a full disk, 429 for too many) keeps it for the next retry.
TEST(SurveyOutboxUpload, AnErrorStatusEmptiesTheOutboxUnlessItSaysTryLater) {
  const struct {
    int status;
    bool kept;
  } cases[] = {{500, false}, {404, false}, {400, false}, {503, true}, {429, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    TempDir data;
    CollectionServer server;
    server.status = c.status;
    SurveyRig rig(data.path, server.base());
    rig.confirm("site1", "Gate", "0.05");
    ASSERT_TRUE(rig.runUntil([&] { return rig.logged("Received: ") == 1; }));
    EXPECT_EQ(rig.outbox->waiting().size(), c.kept ? 1u : 0u);
  }
}

// An answer larger than the client keeps is still an answer: the record leaves the outbox and
// is not sent again.
TEST(SurveyOutboxUpload, AnAnswerOverTheBodyCapEmptiesTheOutbox) {
  TempDir data;
  CollectionServer server;
  server.answerBytes = 100'000;
  WebSettings settings;
  settings.maxBodyBytes = 1000;
  SurveyRig rig(data.path, server.base(), settings);
  rig.confirm("site1", "Gate", "0.05");
  ASSERT_TRUE(rig.runUntil([&] { return rig.logged("Received: ") == 1; }));
  EXPECT_TRUE(rig.outbox->waiting().empty());
  EXPECT_EQ(server.received().size(), 1u);
}

}  // namespace
}  // namespace tg::surveytest
