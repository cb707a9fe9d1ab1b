#pragma once
// What the server's suites share: a small built pack made in a scratch folder, and a fresh
// store of either kind. The PostgreSQL store needs the private server that ctest starts
// (postgres_instance.py, named by TG_TEST_POSTGRES_STATE); without one its cases skip.

#include <libpq-fe.h>
#include <sqlite3.h>

#include <unistd.h>
#include <atomic>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "store.h"
#include "temp_dir.h"

namespace tg::servertest {

using testsupport::TempDir;

enum class Backend { Sqlite, Postgres };

inline void PrintTo(Backend b, std::ostream* os) {
  *os << (b == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

inline std::string backendName(const testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "SQLite" : "PostgreSQL";
}

inline const char* kMainList =
    "14.090878;99.304575;OC_Pumpkin_Hat;14.0911884307861;99.3058776855469;0.05;"
    "OC_Corn_Hat;14.0904655456543;99.3074798583984;0.015;";
inline const char* kEnviList = "tree03;14.090878;99.304575;tree01;14.090175;99.305028";

inline const char* kMapLabels =
    R"({"labels": [{"kind": "village", "rank": 0, "th": "บ้านทดสอบ", "en": "Ban Test",
    "at": [[14.09, 99.30]]}]})";

// OUT/province.json (with the spare pins 2, 3 and 5 of mainpoint; `extra` adds fields or
// replaces them), two lists, a web site of three files, one tile of the base map and its names.
inline void writePack(const TempDir& out, const nlohmann::json& extra = nlohmann::json::object()) {
  auto summary =
      nlohmann::json::parse(R"({"id": "test-province", "name": {"th": "ทดสอบ", "en": "Test"},
    "bounds": {"west": 99.28, "south": 14.08, "east": 99.32, "north": 14.10},
    "centre": {"latitude": 14.09, "longitude": 99.30},
    "pointLists": {"mainpoint": "content/location/mainpoint.txt",
                   "envipoint": "content/location/envipoint.txt"},
    "sparePins": {"mainpoint": [2, 3, 5]}})");
  summary.update(extra);
  for (const auto& [k, v] : extra.items())
    if (v.is_null()) summary.erase(k);
  out.write("province.json", summary.dump());
  out.write("map/province_labels.json", kMapLabels);
  out.write("content/location/mainpoint.txt", kMainList);
  out.write("content/location/envipoint.txt", kEnviList);
  out.write("web/index.html", std::string(2000, 'x'));
  out.write("web/app.0123abcd.js", "console.log('app');\n");
  out.write("web/sw.js", "self.addEventListener('fetch', () => {});\n");
  std::filesystem::create_directories(out.path / "map");
  sqlite3* db = nullptr;
  sqlite3_open((out.path / "map" / "province.mbtiles").c_str(), &db);
  sqlite3_exec(db,
               "CREATE TABLE metadata(name TEXT, value TEXT);"
               "INSERT INTO metadata VALUES('name', 'test'), ('format', 'png');"
               "CREATE TABLE tiles(zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER,"
               " tile_data BLOB);"
               "INSERT INTO tiles VALUES(16, 50846, 65535 - 30178, x'89504e47');",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// The private PostgreSQL server's base address, or empty.
inline std::string postgresBase() {
  const char* state = std::getenv("TG_TEST_POSTGRES_STATE");
  if (!state) return {};
  std::ifstream in(state);
  const auto info = nlohmann::json::parse(in, nullptr, false);
  if (info.is_discarded() || !info.contains("uri")) return {};
  return info["uri"].get<std::string>();
}

// A database of its own for one test, dropped at the end; for SQLite a file in a scratch folder.
class StoreRig {
 public:
  explicit StoreRig(Backend backend) {
    if (backend == Backend::Sqlite) {
      database = (dir_.path / "server.sqlite").string();
      return;
    }
    base_ = postgresBase();
    if (base_.empty()) return;
    static std::atomic<int> counter{0};
    name_ = "tgtest_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    admin("DROP DATABASE IF EXISTS " + name_);
    admin("CREATE DATABASE " + name_);
    database = base_;
    database.replace(database.find("/postgres?"), 10, "/" + name_ + "?");
  }
  ~StoreRig() {
    if (!name_.empty()) admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  }
  StoreRig(const StoreRig&) = delete;
  StoreRig& operator=(const StoreRig&) = delete;

  bool available() const { return !database.empty(); }
  std::unique_ptr<server::Store> open() const { return server::openStore(database); }

  std::string database;

 private:
  void admin(const std::string& sql) const {
    PGconn* c = PQconnectdb(base_.c_str());
    PQclear(PQexec(c, sql.c_str()));
    PQfinish(c);
  }
  TempDir dir_{"tg-server"};
  std::string base_;
  std::string name_;
};

#define TG_NEED_STORE(rig) \
  if (!(rig).available()) GTEST_SKIP() << "no PostgreSQL server (postgres_instance.py)"

}  // namespace tg::servertest
