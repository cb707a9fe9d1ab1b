#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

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

TEST(SurveyOutboxStore, DamagedFileIsMovedAsideAndReplaced) {
  TempDir data;
  std::ofstream(data.path / "survey_outbox.sqlite") << std::string(4096, 'x');
  std::vector<std::string> reports;
  auto box =
      SqliteSurveyOutbox::open(data.path, [&](std::string_view l) { reports.emplace_back(l); });
  EXPECT_FALSE(box->inMemory());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("moved aside"), std::string::npos) << reports[0];
  EXPECT_NE(box->keep("http://a/1"), 0);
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

// Any answer, an error status too, means the server had it: the record leaves.
TEST(SurveyOutboxUpload, AnErrorStatusStillEmptiesTheOutbox) {
  TempDir data;
  CollectionServer server;
  server.status = 500;
  SurveyRig rig(data.path, server.base());
  rig.confirm("site1", "Gate", "0.05");
  ASSERT_TRUE(rig.runUntil([&] { return rig.logged("Received: ") == 1; }));
  EXPECT_TRUE(rig.outbox->waiting().empty());
}

}  // namespace
}  // namespace tg::surveytest
