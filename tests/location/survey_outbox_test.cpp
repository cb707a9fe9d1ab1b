#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "store_files.h"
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

// A claim holds while its sender lives: another outbox of this process or a process still
// running keeps it; once that process is killed, the record is free at once.
TEST(SurveyOutboxStore, AClaimLastsAsLongAsItsSender) {
  TempDir data;
  auto box = SqliteSurveyOutbox::open(data.path, nullptr);
  const auto all = [](const SurveyOutbox::Record&) { return true; };
  {
    auto other = SqliteSurveyOutbox::open(data.path, nullptr);
    other->keep("http://a/other");
    EXPECT_TRUE(box->claim(all).empty());
  }
  int hold[2];
  ASSERT_EQ(::pipe(hold), 0);
  testsupport::ChildProcess sender([&](int out) {
    ::close(hold[1]);
    auto its = SqliteSurveyOutbox::open(data.path, nullptr);
    its->keep("http://a/child");
    testsupport::ChildProcess::say(out, "kept");
    char never = 0;
    [[maybe_unused]] const auto ended = ::read(hold[0], &never, 1);
    return 0;
  });
  ::close(hold[0]);
  ASSERT_EQ(sender.readLine(), "kept");
  // The record of the ended outbox of this process is free; the child's is not.
  auto claimed = box->claim(all);
  ASSERT_EQ(claimed.size(), 1u);
  EXPECT_EQ(claimed[0].request, "http://a/other");
  EXPECT_TRUE(box->claim(all).empty()) << "claimed twice";

  ::kill(sender.pid(), SIGKILL);
  sender.wait();
  ::close(hold[1]);
  claimed = box->claim(all);
  ASSERT_EQ(claimed.size(), 1u);
  EXPECT_EQ(claimed[0].request, "http://a/child");
  // Given back, a record is free for the next sender.
  box->release(claimed[0].id);
  EXPECT_EQ(SqliteSurveyOutbox::open(data.path, nullptr)->claim(all).size(), 1u);
}

using testsupport::readFile;
// Killed at any moment while it keeps, claims, gives back and removes records, an outbox loses
// no record it said it kept, and its file stays whole.
TEST(SurveyOutboxStore, AKillAtAnyMomentLosesNoKeptRecord) {
  TempDir data;
  std::set<std::string> kept;
  for (const int acks : {13, 37, 71}) {
    SCOPED_TRACE(std::to_string(acks) + " records acknowledged");
    testsupport::ChildProcess child([&](int out) {
      auto box = SqliteSurveyOutbox::open(data.path, nullptr);
      const auto all = [](const SurveyOutbox::Record&) { return true; };
      for (int n = 0;; ++n) {
        const std::string request = "http://a/" + std::to_string(acks) + "/" + std::to_string(n);
        if (box->keep(request) == 0) return 1;
        testsupport::ChildProcess::say(out, request);
        // An answered record comes and goes; a waiting one goes back and is claimed again.
        box->remove(box->keep("http://a/answered"));
        box->release(box->waiting().front().id);
        if (box->claim(all).empty()) return 2;
      }
    });
    for (int n = 0; n < acks; ++n) {
      const auto line = child.readLine();
      ASSERT_TRUE(line) << "the child stopped after " << n << " records";
      kept.insert(*line);
    }
    ::kill(child.pid(), SIGKILL);
    child.wait();
    std::vector<std::string> reports;
    auto box =
        SqliteSurveyOutbox::open(data.path, [&](std::string_view l) { reports.emplace_back(l); });
    EXPECT_TRUE(reports.empty()) << reports.front();
    std::set<std::string> waiting;
    for (const auto& record : box->waiting()) waiting.insert(record.request);
    for (const auto& request : kept) EXPECT_TRUE(waiting.contains(request)) << request;
    EXPECT_EQ(box->claim([](const SurveyOutbox::Record&) { return true; }).size(), waiting.size());
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data.path / "survey_outbox.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);
}

using testsupport::runSql;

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
    // Whether the file is an outbox of this app: only then are its records copied.
    bool ours;
    // Records of the old file found waiting afterwards: exactly, or (-1) all but those of one
    // damaged page.
    int copied;
    // A gap may lie before the newest record, which is copied too.
    bool newestCopied = false;
  } cases[] = {
      {"bytes that are no database",
       [](const auto& f) { std::ofstream(f) << std::string(4096, 'x'); }, false, 0},
      {"another program's database",
       [](const auto& f) { runSql(f, "CREATE TABLE customers(name TEXT)"); }, false, 0},
      {"an outbox table of another schema",
       [](const auto& f) {
         runSql(f,
                "CREATE TABLE outbox(id INTEGER PRIMARY KEY, url TEXT);"
                "INSERT INTO outbox(url) VALUES('http://b/1')");
       },
       true, 0},
      // Its rows look like ours, but they are another application's.
      {"another application's outbox table",
       [](const auto& f) {
         earlierOutbox(f, 3);
         runSql(f, "PRAGMA application_id=42");
       },
       false, 0},
      // The last page holds the newest records; the ones before it stay readable.
      {"a damaged last page",
       [](const auto& f) {
         earlierOutbox(f, 200);
         testsupport::damagePage(f, testsupport::pageCount(f));
       },
       true, -1},
      // Those after a damaged page in the middle are read by seeking past it.
      {"a damaged page in the middle",
       [](const auto& f) {
         earlierOutbox(f, 200);
         testsupport::damagePage(f, testsupport::pageCount(f) / 2);
       },
       true, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir data;
    const auto file = data.path / "survey_outbox.sqlite";
    c.make(file);
    const std::string original = readFile(file);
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
      // A page holds about a dozen records: only those are lost.
      EXPECT_GE(waiting.size(), 200u - 20u);
      EXPECT_LT(waiting.size(), 200u);
    }
    // Oldest first, each as it was kept; a damaged page in the middle leaves a gap, the last
    // record is still there.
    std::size_t expected = 1;
    for (const auto& record : waiting) {
      const auto number = std::stoul(record.request.substr(std::strlen("http://a/")));
      if (c.newestCopied && number > expected) expected = number;
      EXPECT_EQ(number, expected) << record.request;
      ++expected;
    }
    if (c.newestCopied) {
      EXPECT_EQ(expected, 201u);
    }
    const std::string said = c.ours ? std::to_string(waiting.size()) + " waiting records copied"
                                    : "not an outbox of this app, so nothing was copied";
    EXPECT_NE(reports[0].find(said), std::string::npos) << reports[0];
    EXPECT_NE(box->keep("http://a/new"), 0);
    // The file moved aside is the file as it was found.
    std::size_t aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(data.path)) {
      if (e.path().filename().string().starts_with("survey_outbox.sqlite.corrupt-")) {
        ++aside;
        EXPECT_EQ(readFile(e.path()), original);
      }
    }
    EXPECT_EQ(aside, 1u);
  }
}

// Outboxes of earlier builds (unmarked, or of the schema without claims) are brought up to date
// in place, their records waiting and free to send.
TEST(SurveyOutboxStore, AnOutboxOfAnEarlierBuildIsKept) {
  for (const char* mark : {"", "PRAGMA application_id=1413960527; PRAGMA user_version=1;"}) {
    SCOPED_TRACE(*mark != 0 ? "marked \"TGSO\", schema 1" : "unmarked");
    TempDir data;
    earlierOutbox(data.path / "survey_outbox.sqlite", 2);
    runSql(data.path / "survey_outbox.sqlite", mark);
    std::vector<std::string> reports;
    auto box =
        SqliteSurveyOutbox::open(data.path, [&](std::string_view l) { reports.emplace_back(l); });
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_EQ(box->waiting().size(), 2u);
    EXPECT_EQ(box->claim(nullptr).size(), 2u);
  }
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
    sent.push_back(rig.survey().pathSaveLocation);
    rig.confirm("site2", "Second & last", "0.1");
    sent.push_back(rig.survey().pathSaveLocation);
    ASSERT_TRUE(rig.runUntil([&] { return rig.logged(lineStartsWith("Error: ")) == 2; }));
    EXPECT_EQ(rig.outbox->waiting().size(), 2u);
  }
  CollectionServer server(port);
  SurveyRig rig(data.path, base);
  EXPECT_EQ(rig.logged(lineStartsWith("Retry: ")), 2);
  ASSERT_TRUE(rig.runUntil([&] { return rig.logged(lineStartsWith("Received: ")) == 2; }));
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
  int port = 0;
  std::string base;
  {
    CollectionServer probe;
    port = probe.port();
    base = probe.base();
  }
  SurveyRig rig(data.path, base);
  rig.confirm("site1", "Lost", "0.05");
  ASSERT_TRUE(rig.runUntil([&] { return rig.logged(lineStartsWith("Error: ")) == 1; }));

  CollectionServer server(port);
  server.hold();
  rig.confirm("site2", "New", "0.05");
  EXPECT_EQ(rig.logged(lineStartsWith("Retry: ")), 1);
  std::vector<std::string> started;
  for (const auto& e : rig.trace.events())
    if (e.rfind("web-get ", 0) == 0) started.push_back(e.substr(8));
  ASSERT_EQ(started.size(), 3u);
  EXPECT_NE(started[1].find("name=Lost;"), std::string::npos) << started[1];
  EXPECT_NE(started[2].find("name=New;"), std::string::npos) << started[2];
  // A record on its way is not sent twice by a confirmation made meanwhile.
  rig.confirm("site3", "Third", "0.05");
  EXPECT_EQ(rig.logged(lineStartsWith("Retry: ")), 1);
  server.answer();
  ASSERT_TRUE(rig.runUntil([&] { return rig.logged(lineStartsWith("Received: ")) == 3; }));
  EXPECT_EQ(server.received().size(), 3u);
  EXPECT_TRUE(rig.outbox->waiting().empty());
}

// The outbox is a file on the disk: a record that is not a survey request to the collection
// server (a file to read, another host, another path, another scheme) is never fetched, is said
// once, and stays where it is.
TEST(SurveyOutboxUpload, OnlyTheCollectionServersRecordsAreSentAgain) {
  TempDir data;
  CollectionServer server;
  data.write("secret.txt", "the secret");
  const std::string good = surveyRequest(server.base(), "site1", "14.1", "99.3", "Gate", "0.05");
  const std::string refused[] = {
      "file://" + (data.path / "secret.txt").string(),
      surveyRequest("http://127.0.0.2:" + std::to_string(server.port()), "site1", "14.1", "99.3",
                    "Gate", "0.05"),
      server.base() + "/other.php?file=site1.txt",
      "ftp" + good.substr(4),
  };
  {
    auto box = SqliteSurveyOutbox::open(data.path, nullptr);
    for (const auto& request : refused) box->release(box->keep(request));
    box->release(box->keep(good));
  }
  SurveyRig rig(data.path, server.base());
  ASSERT_TRUE(rig.runUntil([&] { return rig.logged(lineStartsWith("Received: ")) == 1; }));
  ASSERT_EQ(server.received().size(), 1u);
  EXPECT_EQ(server.base() + server.received()[0].target, good);
  EXPECT_EQ(rig.logged(lineStartsWith("Retry: ")), 1);
  for (const auto& request : refused)
    EXPECT_EQ(rig.logged(lineStartsWith("Not sent again: " + request + " is not")), 1) << request;
  EXPECT_EQ(rig.logged(lineHas("the secret")), 0);
  // Said once, however often the records are looked at again; kept as they were.
  rig.confirm("site2", "Gate", "0.05");
  ASSERT_TRUE(rig.runUntil([&] { return rig.logged(lineStartsWith("Received: ")) == 2; }));
  EXPECT_EQ(rig.logged(lineStartsWith("Not sent again: ")), static_cast<long>(std::size(refused)));
  std::vector<std::string> left;
  for (const auto& record : rig.outbox->waiting()) left.push_back(record.request);
  EXPECT_EQ(left, std::vector<std::string>(std::begin(refused), std::end(refused)));
}

// A loopback port free a moment ago, for a server started after the processes that use it.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// Two instances start the map on one outbox while the server holds its answers, so both have
// looked at the waiting records before any leaves: each record still reaches the server once.
TEST(SurveyOutboxUpload, TwoInstancesSendEachWaitingRecordOnce) {
  constexpr int kRecords = 30;
  TempDir data;
  const int port = freePort();
  ASSERT_GT(port, 0);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  // Records an earlier run kept and nobody has on its way.
  SqliteSurveyOutbox::open(data.path, nullptr);
  testsupport::runSql(data.path / "survey_outbox.sqlite",
                      testsupport::insertRows(kRecords, "outbox (request)",
                                              "'" + base + kWritePath + "?file=site' || i"));
  // Forked before the server's threads exist; they start when the start line closes.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<std::unique_ptr<testsupport::ChildProcess>> instances;
  for (int n = 0; n < 2; ++n) {
    instances.push_back(std::make_unique<testsupport::ChildProcess>([&](int out) {
      ::close(start[1]);
      char go = 0;
      [[maybe_unused]] const auto ended = ::read(start[0], &go, 1);
      SurveyRig rig(data.path, base);
      const long sending = rig.logged(lineStartsWith("Retry: "));
      testsupport::ChildProcess::say(out, std::to_string(sending));
      return rig.runUntil([&] { return rig.logged(lineStartsWith("Received: ")) == sending; }, 30s)
                 ? 0
                 : 1;
    }));
    ASSERT_TRUE(instances.back()->started());
  }
  ::close(start[0]);
  CollectionServer server(port);
  server.hold();
  ::close(start[1]);
  long sending = 0;
  for (auto& instance : instances) {
    const auto line = instance->readLine();
    ASSERT_TRUE(line) << "an instance ended before the map started";
    sending += std::stol(*line);
  }
  server.answer();
  for (auto& instance : instances) EXPECT_EQ(instance->wait(), 0);

  EXPECT_EQ(sending, kRecords);
  std::map<std::string, int> arrivals;
  for (const auto& r : server.received()) ++arrivals[r.target];
  EXPECT_EQ(arrivals.size(), static_cast<std::size_t>(kRecords));
  for (const auto& [target, times] : arrivals) EXPECT_EQ(times, 1) << target;
  EXPECT_TRUE(SqliteSurveyOutbox::open(data.path, nullptr)->waiting().empty());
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
    ASSERT_TRUE(rig.runUntil([&] { return rig.logged(lineStartsWith("Received: ")) == 1; }));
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
  ASSERT_TRUE(rig.runUntil([&] { return rig.logged(lineStartsWith("Received: ")) == 1; }));
  EXPECT_TRUE(rig.outbox->waiting().empty());
  EXPECT_EQ(server.received().size(), 1u);
}

}  // namespace
}  // namespace tg::surveytest
