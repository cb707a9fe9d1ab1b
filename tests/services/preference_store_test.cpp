/*
 * Runs the preference store against real SQLite files in a temporary directory. A store answers
 * reads from its own unsaved writes, so the tests open a second store on the same file to learn
 * what has reached the disk. Problems arrive as lines in a shared list, and the tests count them
 * as well as read them, since a damaged or unwritable file must be told of once. One test forks a
 * child that saves without pause and kills it partway, and the last one checks how the data
 * directory follows from environment variables.
 */
#include "services/preference_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "services/data_dir.h"
#include "store_files.h"

namespace {

namespace fs = std::filesystem;
using tg::PreferenceStore;

using tg::testsupport::readFile;
using tg::testsupport::runSql;
using tg::testsupport::writeFile;

class PreferenceStoreTest : public ::testing::Test {
 protected:
  // The process id keeps test programs running side by side apart, and the serial does so for the
  // fixtures within one process. Clearing the directory first removes anything an earlier process
  // with the same id left there.
  PreferenceStoreTest() {
    static int serial = 0;
    root_ = fs::temp_directory_path() /
            ("tg-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~PreferenceStoreTest() override {
    // The overload with an error code does not throw on a failed removal, and an exception leaving
    // a destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // The callback holds this fixture, so a store must be gone before the fixture is. The tests keep
  // their stores in local variables, which sees to that.
  std::unique_ptr<PreferenceStore> open(const fs::path& dir) {
    return PreferenceStore::open(dir,
                                 [this](std::string_view line) { reports_.emplace_back(line); });
  }
  std::unique_ptr<PreferenceStore> open() { return open(dataDir()); }

  // The fixture creates only root_. A test that lays down a file here first has to create this
  // directory itself, and otherwise opening the store does it.
  fs::path dataDir() const { return root_ / "data"; }
  fs::path dbFile() const { return dataDir() / "prefs.sqlite"; }

  fs::path root_;
  // Lines from every store the test opens through open() add up here, so tests that loop over
  // cases and count reports clear the list at the start of each round.
  std::vector<std::string> reports_;
};

// Both getters are checked for each key, since a value read as the other type gives the default:
// after setInt("k", -7) the text is empty and the number is -7. The has field tells a stored 0 or
// empty text from an absent key.
struct Expect {
  std::string key;
  bool has;
  std::string text;
  std::int32_t number;
};

struct SemanticsCase {
  const char* name;
  std::function<void(tg::Prefs&)> writes;
  Expect expect;
};

TEST_F(PreferenceStoreTest, ReadsFollowTheWritesBeforeAndAfterSaving) {
  using std::string_literals::operator""s;
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  const SemanticsCase cases[] = {
      {"absent key", [](tg::Prefs&) {}, {"k", false, "", 0}},
      {"text", [](tg::Prefs& p) { p.setString("k", "hello"); }, {"k", true, "hello", 0}},
      {"integer", [](tg::Prefs& p) { p.setInt("k", -7); }, {"k", true, "", -7}},
      {"empty text is still present",
       [](tg::Prefs& p) { p.setString("k", ""); },
       {"k", true, "", 0}},
      {"zero is still present", [](tg::Prefs& p) { p.setInt("k", 0); }, {"k", true, "", 0}},
      {"smallest integer", [](tg::Prefs& p) { p.setInt("k", kMin); }, {"k", true, "", kMin}},
      {"largest integer", [](tg::Prefs& p) { p.setInt("k", kMax); }, {"k", true, "", kMax}},
      {"integer overwritten by text",
       [](tg::Prefs& p) {
         p.setInt("k", 5);
         // The later write replaces the type along with the value, so getInt() must fall back to 0
         // and not still find the 5.
         p.setString("k", "five");
       },
       {"k", true, "five", 0}},
      {"text overwritten by integer",
       [](tg::Prefs& p) {
         p.setString("k", "5");
         // The text "5" must not linger behind the integer 5: getString() gives an empty text
         // afterwards, with no conversion between the two.
         p.setInt("k", 5);
       },
       {"k", true, "", 5}},
      {"deleting an absent key", [](tg::Prefs& p) { p.deleteKey("k"); }, {"k", false, "", 0}},
      {"deleting a written key",
       [](tg::Prefs& p) {
         p.setInt("k", 1);
         p.deleteKey("k");
       },
       {"k", false, "", 0}},
      {"written again after deletion",
       [](tg::Prefs& p) {
         p.setInt("k", 1);
         p.deleteKey("k");
         p.setString("k", "back");
       },
       {"k", true, "back", 0}},
      {"keys differ by case",
       [](tg::Prefs& p) { p.setInt("Volume", 3); },
       {"volume", false, "", 0}},
      {"key with its exact case",
       [](tg::Prefs& p) { p.setInt("Volume", 3); },
       {"Volume", true, "", 3}},
      {"key and text with a zero byte and non-ASCII",
       [](tg::Prefs& p) {
         // The s suffix keeps the zero byte, where a plain literal would end at it. The text is
         // split after \x9F because the following e is a hex digit and would be taken into the
         // escape.
         p.setString("a\0b"s,
                     "gr\xC3\xBC\xC3\x9F"
                     "e\0!"s);
       },
       {"a\0b"s, true,
        "gr\xC3\xBC\xC3\x9F"
        "e\0!"s,
        0}},
      {"a key is not its prefix before a zero byte",
       [](tg::Prefs& p) { p.setString("a\0b"s, "x"); },
       {"a", false, "", 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a directory of its own, so no key from an earlier case can be found by a later
    // one.
    const fs::path dir = root_ / c.name;
    // Runs three times per case: on the unsaved writes, on the same store after save(), and on a
    // new store that has only the file to go by.
    auto check = [&](const tg::Prefs& prefs) {
      EXPECT_EQ(prefs.hasKey(c.expect.key), c.expect.has);
      EXPECT_EQ(prefs.getString(c.expect.key), c.expect.text);
      EXPECT_EQ(prefs.getInt(c.expect.key), c.expect.number);
    };
    {
      auto store = open(dir);
      c.writes(*store);
      check(*store);
      store->save();
      check(*store);
    }
    check(*open(dir));
  }
  EXPECT_TRUE(reports_.empty());
}

TEST_F(PreferenceStoreTest, WritesReachTheFileOnlyOnSave) {
  auto writer = open();
  writer->setInt("visits", 4);
  writer->setString("language", "fr");

  // Opened while the writer still holds unsaved changes, and left open during its save, so neither
  // store may keep the file locked between operations.
  auto before = open();
  EXPECT_FALSE(before->hasKey("visits"));
  EXPECT_FALSE(before->hasKey("language"));

  writer->save();
  auto after = open();
  EXPECT_EQ(after->getInt("visits"), 4);
  EXPECT_EQ(after->getString("language"), "fr");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(PreferenceStoreTest, DeletionReachesTheFileOnlyOnSave) {
  {
    auto seed = open();
    seed->setInt("visits", 4);
    seed->save();
  }
  auto writer = open();
  writer->deleteKey("visits");
  // The deletion shows at once in the store that made it, while a second store still reads 4 from
  // the file until save().
  EXPECT_FALSE(writer->hasKey("visits"));
  EXPECT_EQ(open()->getInt("visits"), 4);

  writer->save();
  EXPECT_FALSE(open()->hasKey("visits"));
}

TEST_F(PreferenceStoreTest, DestroyingWithoutSaveLosesOnlyTheUnsavedWrites) {
  {
    auto store = open();
    store->setInt("saved", 1);
    store->setInt("overwritten", 1);
    store->save();
    store->setInt("overwritten", 2);
    store->setInt("unsaved", 3);
    // A deletion is an unsaved write like the others, so dropping the store here must bring the
    // key back with its value 1.
    store->deleteKey("saved");
  }
  auto reopened = open();
  EXPECT_EQ(reopened->getInt("saved"), 1);
  EXPECT_EQ(reopened->getInt("overwritten"), 1);
  EXPECT_FALSE(reopened->hasKey("unsaved"));
}

using tg::testsupport::NoRoomOnDisk;

TEST_F(PreferenceStoreTest, FailedSaveReportsAndKeepsTheWritesForTheNextSave) {
  auto store = open();
  store->setInt("visits", 1);
  // This save puts visits = 1 on the disk, which gives the failed save below a known earlier state
  // to leave in place.
  store->save();
  store->setInt("visits", 2);
  store->setString("language", "fr");
  // Deleting a key that was never stored joins the pending changes too and must not upset the
  // retry.
  store->deleteKey("missing");

  {
    // The disk counts as full only while this object lives, so the block limits the failure to the
    // one save inside it.
    NoRoomOnDisk full;
    EXPECT_NO_THROW(store->save());
  }
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find(dbFile().string()), std::string::npos) << reports_[0];
  EXPECT_EQ(store->getInt("visits"), 2);
  {
    auto unchanged = open();  // the failed transaction left nothing half-written
    EXPECT_EQ(unchanged->getInt("visits"), 1);
    EXPECT_FALSE(unchanged->hasKey("language"));
  }

  // The retry has to write all that the failed save left pending, with no setter called again in
  // between.
  store->save();
  EXPECT_EQ(reports_.size(), 1u);
  {
    auto retried = open();
    EXPECT_EQ(retried->getInt("visits"), 2);
    EXPECT_EQ(retried->getString("language"), "fr");
  }
  {
    // Nothing is pending any more, so this save must not touch the disk at all.
    NoRoomOnDisk full;
    // If the successful retry had not cleared the pending writes, this save would fail and add a
    // second report.
    store->save();
  }
  EXPECT_EQ(reports_.size(), 1u);
}

struct DamageCase {
  const char* name;
  std::function<void(const fs::path& file)> damage;
  bool staleJournal;
};

// Finds the databases that were moved aside. Their journals share the prefix and are left out, so
// the count is one per damaged file.
std::vector<fs::path> asideFiles(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("prefs.sqlite.corrupt-") && !name.ends_with("-journal")) {
      found.push_back(entry.path());
    }
  }
  return found;
}

TEST_F(PreferenceStoreTest, DamagedFileIsMovedAsideAndReplacedByAFreshStore) {
  // 300 times 15 characters makes 4500 bytes, more than one page of 4096, so this case is not
  // refused merely for being short.
  const std::string garbage = [] {
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += "not a database ";
    return bytes;
  }();
  const DamageCase cases[] = {
      {"garbage bytes", [&](const fs::path& file) { writeFile(file, garbage); }, false},
      {"a few bytes", [](const fs::path& file) { writeFile(file, "hi"); }, false},
      {"a table of the wrong shape",
       [](const fs::path& file) {
         runSql(file,
                "CREATE TABLE prefs(name TEXT, setting INTEGER); INSERT INTO prefs VALUES('a', 1)");
       },
       true},
      {"another program's database",
       [](const fs::path& file) {
         runSql(file, "CREATE TABLE customers(name TEXT); INSERT INTO customers VALUES('a')");
       },
       false},
      {"another application's id",
       [](const fs::path& file) {
         // The table has exactly the right shape here, so the foreign application id alone must be
         // enough to turn the file away.
         runSql(file,
                "PRAGMA application_id=1234;"
                "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID");
       },
       false},
      {"a damaged page",
       [](const fs::path& file) {
         // 400 rows with 200 characters each take over 80000 bytes, so the table spreads over many
         // pages and one beyond the first can be damaged.
         runSql(file,
                "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                "INSERT INTO prefs SELECT 'key' || i, printf('%.200c', 'x') FROM n");
         std::string bytes = readFile(file);
         ASSERT_GT(bytes.size(), 3 * 4096u);
         // Page 2 covers bytes 4096 to 8191. Page 1 with the header and the schema stays whole, so
         // the file still looks like a proper store until its contents are checked.
         bytes.replace(4096, 4096, std::string(4096, '\xAB'));  // the whole of page 2
         writeFile(file, bytes);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reports_.clear();
    const fs::path dir = root_ / c.name;
    const fs::path file = dir / "prefs.sqlite";
    fs::create_directories(dir);
    c.damage(file);
    // A journal whose first byte is zero is not hot, so SQLite leaves it alone.
    const std::string journal = std::string(512, '\0') + "journal bytes";
    if (c.staleJournal) writeFile(fs::path(file.string() + "-journal"), journal);
    // Taken before the store opens the file, so the comparison below shows that moving it aside
    // changed no byte.
    const std::string original = readFile(file);

    {
      auto store = open(dir);
      EXPECT_FALSE(store->inMemory());
      // The table of the wrong shape did hold a row 'a', and none of its contents may leak into
      // the fresh store.
      EXPECT_FALSE(store->hasKey("a"));
      EXPECT_FALSE(store->hasKey("volume"));
      store->setInt("fresh", 1);
      store->save();
    }
    const auto aside = asideFiles(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), original);
    // SQLite finds a journal by the database's name, so one left behind would be taken for the
    // fresh file's. It has to move along under the new name.
    if (c.staleJournal) {
      EXPECT_EQ(readFile(fs::path(aside[0].string() + "-journal")), journal);
      EXPECT_FALSE(fs::exists(fs::path(file.string() + "-journal")));
    }
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find(file.string()), std::string::npos) << reports_[0];
    EXPECT_NE(reports_[0].find(aside[0].string()), std::string::npos) << reports_[0];

    // Opening once more finds the fresh file in order: its value is there and no further report is
    // made.
    EXPECT_EQ(open(dir)->getInt("fresh"), 1);
    EXPECT_EQ(reports_.size(), 1u);
  }
}

// A value of a type the store never writes costs only itself: it becomes the nearest text or
// integer (or goes, when nothing is near), once and for all, and every other key stays.
TEST_F(PreferenceStoreTest, ValuesOfOtherTypesAreConvertedAndTheOtherKeysKept) {
  using std::string_literals::operator""s;
  fs::create_directories(dataDir());
  // No application id is set, and the file is still accepted as the store's own, unlike the one
  // with id 1234 in the damage cases.
  runSql(dbFile(),
         "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
         "INSERT INTO prefs VALUES ('language', 'TH'), ('Tutorial', 1), ('volume', 0.5),"
         " ('QLevel', 3.0), ('big', 1099511627776), ('icon', x'00ff'), (x'6b6579', 'blob key')");
  // 0.5 has no integer equal to it and becomes text, while 3.0 becomes the integer 3.
  // 1099511627776 is 2^40, too large for 32 bits, so it is kept as text. The blob's two bytes
  // become a text of the same bytes, and the entry whose key is a blob goes.
  const Expect expected[] = {
      {"language", true, "TH", 0}, {"Tutorial", true, "", 1},         {"volume", true, "0.5", 0},
      {"QLevel", true, "", 3},     {"big", true, "1099511627776", 0}, {"icon", true, "\0\xff"s, 0},
      {"key", false, "", 0},
  };
  // The first launch converts the values and reports it once. The second must read the same values
  // and stay silent, which shows that the conversion was written to the file.
  for (int launch = 0; launch < 2; ++launch) {
    SCOPED_TRACE(launch == 0 ? "first launch" : "next launch");
    reports_.clear();
    auto store = open();
    EXPECT_FALSE(store->inMemory());
    for (const Expect& e : expected) {
      SCOPED_TRACE(e.key);
      EXPECT_EQ(store->hasKey(e.key), e.has);
      EXPECT_EQ(store->getString(e.key), e.text);
      EXPECT_EQ(store->getInt(e.key), e.number);
    }
    if (launch == 0) {
      ASSERT_EQ(reports_.size(), 1u);
      for (const char* key : {"volume", "QLevel", "big", "icon", "not a text"})
        EXPECT_NE(reports_[0].find(key), std::string::npos) << key << " in " << reports_[0];
      // Tutorial already holds a plain integer, so naming it among the converted keys would be
      // wrong.
      EXPECT_EQ(reports_[0].find("Tutorial"), std::string::npos) << reports_[0];
    } else {
      EXPECT_TRUE(reports_.empty()) << reports_.front();
    }
  }
  // Odd types are no damage, so the file must stay in its place.
  EXPECT_TRUE(asideFiles(dataDir()).empty());
}

TEST_F(PreferenceStoreTest, MovingAsideNeverReplacesAnEarlierAsideFile) {
  // Occupy the names for the next few seconds so the store has to pick another one.
  fs::create_directories(dataDir());
  std::set<fs::path> earlier;
  const std::time_t now = std::time(nullptr);
  // Takes the names for now, now + 1 and now + 2, so the store meets an occupied name even if the
  // second changes before it opens.
  for (std::time_t t = now; t < now + 3; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const fs::path path = dataDir() / (std::string("prefs.sqlite.corrupt-") + stamp);
    writeFile(path, "earlier");
    earlier.insert(path);
  }
  writeFile(dbFile(), "this is not a database, it is just long enough to be read as one");

  // The returned store is destroyed at once, as only the moving aside matters here.
  open();

  for (const auto& path : earlier) EXPECT_EQ(readFile(path), "earlier") << path;
  const auto aside = asideFiles(dataDir());
  // Exactly one more file than before: the old ones are all there and the damaged one has found a
  // free name.
  ASSERT_EQ(aside.size(), earlier.size() + 1);
  for (const auto& path : aside) {
    if (!earlier.contains(path)) {
      EXPECT_EQ(readFile(path).substr(0, 7), "this is") << path;
    }
  }
}

struct UnwritableCase {
  const char* name;
  // Lays out the obstacle under root and returns the data directory to open.
  std::function<fs::path(const fs::path& root)> arrange;
};

TEST_F(PreferenceStoreTest, UnwritableDataDirectoryRunsInMemoryAndSaysWhere) {
  const UnwritableCase cases[] = {
      {"a file where the directory should be",
       [](const fs::path& root) {
         writeFile(root / "data", "keep me");
         return root / "data";
       }},
      {"a file where a parent directory should be",
       [](const fs::path& root) {
         writeFile(root / "data", "keep me");
         return root / "data" / "tourguide";
       }},
      {"a directory where the database file should be",
       [](const fs::path& root) {
         // The data directory itself is fine in this case. Only the database cannot be opened,
         // because a directory has its name.
         fs::create_directories(root / "data" / "prefs.sqlite");
         return root / "data";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reports_.clear();
    const fs::path root = root_ / c.name;
    fs::create_directories(root);
    const fs::path dir = c.arrange(root);

    auto store = open(dir);
    EXPECT_TRUE(store->inMemory());
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find(dir.string()), std::string::npos) << reports_[0];
    EXPECT_NE(reports_[0].find("in-memory"), std::string::npos) << reports_[0];

    store->setInt("visits", 2);
    // In memory there is nowhere to save to, so save() must keep the values readable and not
    // repeat the report made at opening.
    store->save();
    EXPECT_EQ(store->getInt("visits"), 2);
    EXPECT_EQ(reports_.size(), 1u);
    // In the first two cases the obstacle is a file of the user's, which must come through
    // unchanged. In the third, data is a directory and there is nothing to compare.
    if (fs::is_regular_file(root / "data")) {
      EXPECT_EQ(readFile(root / "data"), "keep me");
    }
  }
}

// Kills and reaps the child if the test bails out before doing so itself.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() {
    if (pid_ > 0) kill(SIGKILL);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Sends the signal and then waits until the child is gone, returning the raw wait status. Once
  // reaped, the process id may be given to another process, so it is cleared and the destructor
  // will not signal it again.
  int kill(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
};

// Cannot be mistaken for an acknowledgement: an absent counter reads as 0, so the numbers sent
// begin at 1.
constexpr std::int32_t kChildTrouble = -1;

// Counts up forever, saving counter and text together and acknowledging each save on `ack`.
[[noreturn]] void saveForever(const fs::path& dir, int ack) {
  ::alarm(20);  // never outlive a parent that stopped watching
  bool trouble = false;
  auto store = PreferenceStore::open(dir, [&](std::string_view) { trouble = true; });
  // Goes on from the number in the file, so the count keeps rising from one killed child to the
  // next.
  for (std::int32_t i = store->getInt("counter") + 1; !trouble && !store->inMemory(); ++i) {
    store->setInt("counter", i);
    store->setString("text", std::to_string(i));
    store->save();
    // The number goes out only after save() has returned without a report, so whatever the parent
    // reads must already be in the file.
    if (!trouble && ::write(ack, &i, sizeof i) != sizeof i) ::_exit(0);
  }
  // Tells the parent that the store had a problem, which a pipe that merely closes would not. The
  // result is ignored because the child exits either way.
  [[maybe_unused]] const auto told = ::write(ack, &kChildTrouble, sizeof kChildTrouble);
  ::_exit(3);
}

// A read may return fewer bytes than asked for, so it loops until the whole number is in. End of
// file or an error gives false and leaves value unusable.
bool readAck(int fd, std::int32_t& value) {
  char* out = reinterpret_cast<char*>(&value);
  std::size_t got = 0;
  while (got < sizeof value) {
    const ssize_t n = ::read(fd, out + got, sizeof value - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

TEST_F(PreferenceStoreTest, KillDuringSavesKeepsEveryAcknowledgedSaveIntact) {
  // Killing right after reading an acknowledgement would always land at the start of the next
  // save, so each round waits a different part of one save's duration first.
  struct Round {
    int acks;
    // How long to wait after the last acknowledgement before killing, as a share of one save's
    // average duration.
    double ofASave;
  };
  // The same file goes through every kill, so each child also starts from whatever the previous
  // kill left behind, hot journal included.
  for (const Round round :
       {Round{37, 0.0}, Round{101, 0.3}, Round{163, 0.6}, Round{229, 0.9}, Round{311, 1.3}}) {
    SCOPED_TRACE("killed " + std::to_string(round.ofASave) + " of a save after " +
                 std::to_string(round.acks) + " acknowledged saves");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child never returns from saveForever(), which ends in _exit(). If it came back, it would
    // run the fixture's destructor and delete the files the parent is about to check.
    if (pid == 0) {
      ::close(fds[0]);
      saveForever(dataDir(), fds[1]);
    }
    ::close(fds[1]);
    // The parent has closed its writing end by now. With that end still open, the read would wait
    // forever after the child's death instead of finding end of file.
    Child child(pid);

    std::int32_t last = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < round.acks; ++n) {
      std::int32_t value = 0;
      // A failed assertion returns from the test here, and the destructor of child then kills and
      // reaps the process.
      ASSERT_TRUE(readAck(fds[0], value)) << "child stopped after " << n << " saves";
      ASSERT_NE(value, kChildTrouble) << "the child's store reported a problem";
      last = value;
    }
    // Sleep rather than spin: a spinning parent was seen to hold the child back.
    const auto oneSave = (std::chrono::steady_clock::now() - start) / round.acks;
    std::this_thread::sleep_for(
        std::chrono::duration_cast<std::chrono::nanoseconds>(oneSave * round.ofASave));
    const int status = child.kill(SIGKILL);
    ::close(fds[0]);
    // Makes sure the kill is what ended the child, and not its alarm or an exit of its own, which
    // would leave the round without a test of an interrupted save.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // A save cut off midway may have left a hot journal, which SQLite rolls back when the file is
    // next read. That is ordinary recovery, so no report may come of it.
    auto store = open();
    EXPECT_TRUE(reports_.empty()) << reports_.front();
    EXPECT_FALSE(store->inMemory());
    const std::int32_t counter = store->getInt("counter");
    // The child goes on saving after the last acknowledgement read, so the counter may be ahead of
    // it but never behind.
    EXPECT_GE(counter, last);
    // Both keys are saved together. A child killed while saving 102 may leave 101 with "101" or
    // 102 with "102", but never one of each.
    EXPECT_EQ(store->getString("text"), std::to_string(counter));
  }
}

struct DataDirCase {
  const char* name;
  // An unset variable is nullopt and one set to nothing is an empty string. The cases need both,
  // since each must lead to the fallback.
  std::optional<std::string> xdg;
  std::optional<std::string> home;
  fs::path expected;
};

// Restores one environment variable when it goes out of scope.
class EnvVar {
 public:
  explicit EnvVar(const char* name) : name_(name) {
    // The value is copied, because the memory getenv() points to may change once the variable is
    // set. A variable that was not set leaves saved_ empty, and the destructor then unsets it
    // again.
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~EnvVar() { set(saved_); }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

  void set(const std::optional<std::string>& value) const {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name has to outlive the object, as the literals used below
  // do.
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(DefaultDataDir, FollowsTheEnvironment) {
  const DataDirCase cases[] = {
      {"absolute XDG_DATA_HOME wins", "/xdg/data", "/home/ana", "/xdg/data/tourguide"},
      {"relative XDG_DATA_HOME is ignored", "xdg/data", "/home/ana",
       "/home/ana/.local/share/tourguide"},
      {"empty XDG_DATA_HOME is ignored", "", "/home/ana", "/home/ana/.local/share/tourguide"},
      {"no XDG_DATA_HOME", std::nullopt, "/home/ana", "/home/ana/.local/share/tourguide"},
      {"neither variable", std::nullopt, std::nullopt, "./tourguide-data"},
      {"empty HOME counts as none", std::nullopt, "", "./tourguide-data"},
  };
  // Both are created before the first change, so the test's own environment is what gets restored
  // at the end.
  EnvVar xdg("XDG_DATA_HOME");
  EnvVar home("HOME");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xdg.set(c.xdg);
    home.set(c.home);
    // Paths compare element by element without being normalized, so the last two cases require the
    // leading "./" as well.
    EXPECT_EQ(tg::defaultDataDir(), c.expected);
  }
}

}  // namespace
