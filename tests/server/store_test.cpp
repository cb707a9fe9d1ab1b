// The store's contract, each case against SQLite and against PostgreSQL.

#include <gtest/gtest.h>

#include "published_lists.h"
#include "server_rig.h"

namespace tg::servertest {
namespace {

using namespace server;

// Each case runs once per backend on a database of its own: the rig makes it, SetUp opens the
// store on it and the helpers below fill it.
class StoreTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // The skip has to stand in SetUp itself: GTEST_SKIP returns only from the function it is
    // written in, and a skip in SetUp keeps the test body from running with a null store.
    TG_NEED_STORE(rig);
    store = rig.open();
  }
  // Without a request the text is made from the name, so two surveys of one name count as the same
  // request and two names as different ones.
  NewSurvey survey(const std::string& name, const std::string& request = "") {
    return {request.empty() ? "/w?" + name : request, "10.0.0.7", "s.txt", name, 14.1, 99.3, 0.05};
  }
  // Leaves mainpoint with positions 0 and 1 and envipoint with position 0. The site ids go in as
  // 0; cases that need a real id read it back through siteNamed.
  void seedTwoLists() {
    // The lists stand in name order, and the cases count on lists[1] being mainpoint. Its 14 and
    // 99 open its published body; the zeros of envipoint do not show in its own.
    const std::vector<ListInfo> lists = {{"envipoint", PointListForm::Objects, 0, 0},
                                         {"mainpoint", PointListForm::Pins, 14, 99}};
    const std::vector<Site> sites = {{0, "mainpoint", 0, "Gate", 14.1, 99.3, 0.05},
                                     {0, "mainpoint", 1, "Cave", 14.2, 99.4, 0.02},
                                     {0, "envipoint", 0, "tree01", 14.0, 99.0, 0}};
    ASSERT_TRUE(store->seed(lists, sites, {0, 1000, "pack", buildLists(lists, sites)}));
  }
  Site siteNamed(const std::string& name) {
    for (const auto& s : store->sites())
      if (s.name == name) return s;
    // ASSERT cannot be used in a function that returns a value, so a missing name is recorded as a
    // failure and an empty Site goes back.
    ADD_FAILURE() << "no site " << name;
    return {};
  }

  // Declared before the store so that it is destroyed after it: the store closes first, then its
  // database or scratch folder goes.
  StoreRig rig{GetParam()};
  std::unique_ptr<Store> store;
};

// A resend inside the window is the record already kept; outside it, a new one.
TEST_P(StoreTest, TheSameRequestWithinTheWindowIsOneRecord) {
  const auto first = store->addSurvey(survey("Gate"), 1000, 0);
  EXPECT_FALSE(first.duplicate);
  // The third argument is the start of the window, here 900. The record received at 1000 is inside
  // it, so its id comes back.
  const auto again = store->addSurvey(survey("Gate"), 1500, 1500 - 600);
  EXPECT_TRUE(again.duplicate);
  EXPECT_EQ(again.id, first.id);
  const auto other = store->addSurvey(survey("Cave"), 1500, 900);
  EXPECT_FALSE(other.duplicate);
  // The window now starts at 4400, later than both earlier Gate requests, so the same text makes a
  // new record.
  const auto late = store->addSurvey(survey("Gate"), 5000, 5000 - 600);
  EXPECT_FALSE(late.duplicate);
  EXPECT_NE(late.id, first.id);
  const auto pending = store->surveys(RecordState::Pending);
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending[0].id, late.id);  // newest first
  EXPECT_EQ(pending[2].name, "Gate");
  EXPECT_EQ(pending[2].client, "10.0.0.7");
  // The resend at 1500 did not move the time of the first receipt.
  EXPECT_EQ(pending[2].receivedAt, 1000);
}

// Thai and every other byte of UTF-8 come back as they went in; a request as long as the
// intake takes (a long Thai name, nine bytes a letter encoded) is found again when resent.
TEST_P(StoreTest, KeepsTextsAsTheyAre) {
  // Quotes, a backslash and a percent sign would break or change a statement that had the text
  // pasted in.
  const std::string name = "ประตู & Gate \"'\\ %";
  const auto in = store->addSurvey(survey(name), 1, 0);
  EXPECT_EQ(store->survey(in.id)->name, name);
  // The prefix is 40 bytes and each encoded letter 9, so the loop stops after 450 letters at
  // exactly 4090 bytes.
  std::string longRequest = "/gateway/tallowmere/test/write.php?name=";
  while (longRequest.size() < 4090) longRequest += "%E0%B8%9B";
  const auto first = store->addSurvey(survey("Long", longRequest), 1, 0);
  EXPECT_EQ(store->addSurvey(survey("Long", longRequest), 2, 0).id, first.id);
  EXPECT_EQ(store->survey(first.id)->request, longRequest);
}

TEST_P(StoreTest, SeedsOnceAndApprovesIntoNewAndExistingSites) {
  seedTwoLists();
  // A second seed is refused as a whole: "other" does not join the two lists already there.
  EXPECT_FALSE(store->seed({{"other", PointListForm::Pins, 0, 0}}, {}, {0, 1, "pack", {}}));
  EXPECT_EQ(store->lists().size(), 2u);
  const auto a = store->addSurvey(survey("Falls"), 2000, 0).id;
  const auto b = store->addSurvey(survey("Cave again"), 2000, 0).id;
  // A new site goes after the list's last, so the pin numbers of the others stay.
  const auto site =
      store->approve(a, {0, "mainpoint", "Falls", 14.3, 99.5, 0.04, "anna", {}}, 2100);
  ASSERT_TRUE(site);
  // Positions count from 0 within one list: mainpoint held 0 and 1, so the new site gets 2.
  EXPECT_EQ(site.position, 2);
  EXPECT_EQ(siteNamed("Falls").position, 2);
  EXPECT_EQ(store->survey(a)->state, RecordState::Approved);
  EXPECT_EQ(store->survey(a)->siteId, site.siteId);
  EXPECT_EQ(store->survey(a)->decidedBy, "anna");
  // Into an existing site: its place in the list stays, its values change.
  const auto cave = siteNamed("Cave");
  // A site id other than 0 picks the target, so the list name can stay empty.
  const auto into = store->approve(b, {cave.id, "", "Cave", 14.25, 99.45, 0.03, "anna", {}}, 2200);
  EXPECT_EQ(into.siteId, cave.id);
  EXPECT_EQ(into.position, 1);
  EXPECT_EQ(siteNamed("Cave").position, 1);
  EXPECT_DOUBLE_EQ(siteNamed("Cave").lat, 14.25);
  // A record decided once cannot be decided again; an unknown list or site takes nothing.
  using Refusal = Approved::Refusal;
  EXPECT_EQ(store->approve(a, {0, "mainpoint", "Twice", 1, 1, 1, "anna", {}}, 2300).refusal,
            Refusal::NotPending);
  EXPECT_FALSE(store->reject(a, "anna", 2300));
  const auto c = store->addSurvey(survey("Lost"), 2000, 0).id;
  EXPECT_EQ(store->approve(c, {0, "nolist", "Lost", 1, 1, 1, "anna", {}}, 2300).refusal,
            Refusal::NoSuchList);
  EXPECT_EQ(store->approve(c, {99999, "", "Lost", 1, 1, 1, "anna", {}}, 2300).refusal,
            Refusal::NoSuchSite);
  // A refused approval leaves the record pending, so it can still be decided.
  EXPECT_EQ(store->survey(c)->state, RecordState::Pending);
  // Three seeded sites and Falls; Cave was changed in place and the refused approvals added none.
  EXPECT_EQ(store->sites().size(), 4u);
}

// New pins take only the numbers given, each after the list's last; the numbers skipped are
// placeholders in the published list, and when none is left the approval changes nothing.
TEST_P(StoreTest, NewPinsTakeOnlyTheNumbersGivenThenAreRefused) {
  seedTwoLists();
  // With spares given, a new pin takes the first one past the list's end: Falls gets 2, Cave hall
  // skips 3 and gets 4, and Lost finds none. The `{}` in the case above sets no such limit.
  const std::vector<std::int64_t> spares = {2, 4};
  std::vector<Approved> done;
  for (const char* name : {"Falls", "Cave hall", "Lost"}) {
    const auto id = store->addSurvey(survey(name), 2000, 0).id;
    done.push_back(
        store->approve(id, {0, "mainpoint", name, 14.3, 99.5, 0.04, "anna", spares}, 2100));
  }
  EXPECT_EQ(done[0].position, 2);
  EXPECT_EQ(done[1].position, 4);
  EXPECT_EQ(done[2].refusal, Approved::Refusal::NoNumberLeft);
  EXPECT_EQ(store->surveys(RecordState::Pending).size(), 1u);
  EXPECT_EQ(store->sites().size(), 5u);
  const auto lists = buildLists(store->lists(), store->sites());
  ASSERT_EQ(lists[1].name, "mainpoint");
  // A pin's number is its place in this text, four fields a pin after the two opening numbers. The
  // zeroed placeholder fills 3 so that Cave hall is read as 4.
  EXPECT_EQ(lists[1].body,
            "14;99;Gate;14.1;99.3;0.05;Cave;14.2;99.4;0.02;Falls;14.3;99.5;0.04;"
            "Placeholder_3;0;0;0;Cave hall;14.3;99.5;0.04");
}

TEST_P(StoreTest, RejectsAndMergesOnlyPendingRecords) {
  const auto a = store->addSurvey({"/a", "c", "s.txt", "A", 14.0, 99.0, 0.02}, 1, 0).id;
  const auto b = store->addSurvey({"/b", "c", "s.txt", "B", 14.2, 99.2, 0.05}, 1, 0).id;
  const auto c = store->addSurvey({"/c", "c", "s.txt", "C", 1, 1, 1}, 1, 0).id;
  // A record cannot be merged into itself.
  EXPECT_FALSE(store->merge(a, a, "anna", 2));
  ASSERT_TRUE(store->merge(a, b, "anna", 2));
  const auto into = store->survey(b);
  // The target takes the mean of both positions, (14.0 + 14.2) / 2 = 14.1, but the larger radius,
  // 0.05, not the mean 0.035. It stays pending.
  EXPECT_DOUBLE_EQ(into->lat, 14.1);
  EXPECT_DOUBLE_EQ(into->lon, 99.1);
  EXPECT_DOUBLE_EQ(into->radius, 0.05);
  EXPECT_EQ(store->survey(a)->state, RecordState::Merged);
  EXPECT_EQ(store->survey(a)->mergedInto, b);
  // Both sides must be pending: here the source's target is already merged, and below it is
  // already rejected.
  EXPECT_FALSE(store->merge(b, a, "anna", 3));
  EXPECT_TRUE(store->reject(c, "anna", 3));
  EXPECT_FALSE(store->merge(b, c, "anna", 3));
  EXPECT_EQ(store->surveys(RecordState::Pending).size(), 1u);
  EXPECT_EQ(store->surveys(std::nullopt).size(), 3u);
}

TEST_P(StoreTest, PublicationsCountUpAndKeepTheirLists) {
  EXPECT_FALSE(store->latestPublication(true));
  seedTwoLists();
  const auto first = store->latestPublication(true);
  ASSERT_TRUE(first);
  // The store numbers publications itself; the seed passed version 0.
  EXPECT_EQ(first->version, 1);
  ASSERT_EQ(first->lists.size(), 2u);
  EXPECT_EQ(first->lists[1].body, "14;99;Gate;14.1;99.3;0.05;Cave;14.2;99.4;0.02");
  EXPECT_EQ(first->lists[0].body, "tree01;14;99");
  const auto second = store->publish({{"mainpoint", "14;99"}}, "anna", 3000);
  EXPECT_EQ(second.version, 2);
  const auto latest = store->latestPublication(true);
  EXPECT_EQ(latest->version, 2);
  EXPECT_EQ(latest->publishedAt, 3000);
  EXPECT_EQ(latest->publishedBy, "anna");
  // A publication holds just the lists it was given; envipoint is not carried over from version 1.
  ASSERT_EQ(latest->lists.size(), 1u);
  // With false the lists are left out of the answer, though they are stored.
  EXPECT_TRUE(store->latestPublication(false)->lists.empty());
}

TEST_P(StoreTest, StaffAccountsAndSessions) {
  EXPECT_FALSE(store->staffPasswordHash("anna"));
  // True means a new account; replacing the password of an existing one gives false.
  EXPECT_TRUE(store->putStaff("anna", "hash1", 1));
  store->putSession("token", {"anna", "csrf", 100});
  ASSERT_TRUE(store->session("token", 50));
  EXPECT_EQ(store->session("token", 50)->csrf, "csrf");
  // The expiry time itself is already too late: a session to 100 is good at 50 but not at 100.
  EXPECT_FALSE(store->session("token", 100));  // expired
  EXPECT_FALSE(store->session("other", 50));
  // A new password ends the account's sessions.
  EXPECT_FALSE(store->putStaff("anna", "hash2", 2));
  EXPECT_EQ(store->staffPasswordHash("anna"), "hash2");
  EXPECT_FALSE(store->session("token", 50));
  store->putSession("t2", {"anna", "c2", 100});
  store->dropSession("t2");
  EXPECT_FALSE(store->session("t2", 50));
}

// What one opening stored, the next finds, at the same schema version, migrated once.
TEST_P(StoreTest, ReopensAtTheSameSchema) {
  const auto id = store->addSurvey(survey("Gate"), 1, 0).id;
  const int version = store->schemaVersion();
  EXPECT_GE(version, 1);
  // Closes the first store, so the record below must come from the database. The rig stays alive
  // and keeps that database.
  store.reset();
  const auto again = rig.open();
  EXPECT_EQ(again->schemaVersion(), version);
  EXPECT_EQ(again->survey(id)->name, "Gate");
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

// Another program's SQLite file, or one of a later schema, is refused and left as it was.
TEST(SqliteStore, RefusesAFileThatIsNotItsOwn) {
  TempDir dir("tg-server");
  const auto foreign = dir.path / "foreign.sqlite";
  const auto later = dir.path / "later.sqlite";
  // The first file has a table but no application id. The second carries an id, so that its
  // version 99 is what gets it refused.
  for (const auto& [file, sql] : {std::pair{foreign, "CREATE TABLE t(x); INSERT INTO t VALUES(1);"},
                                  std::pair{later,
                                            "PRAGMA application_id = 1413960534; "
                                            "PRAGMA user_version = 99;"}}) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  // Only a StoreError is caught; returning normally reaches ADD_FAILURE, and another exception
  // type fails the test by itself.
  try {
    openStore(foreign.string());
    ADD_FAILURE() << "opened another program's database";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("is not a database of this server"), std::string::npos);
  }
  try {
    openStore(later.string());
    ADD_FAILURE() << "opened a later schema";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("schema version 99 is newer"), std::string::npos);
  }
}

}  // namespace
}  // namespace tg::servertest
