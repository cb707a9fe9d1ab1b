// The cost of the quick check at an outbox's open, beside what a map start reads of the outbox
// anyway (every waiting record), for small and large outboxes.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "services/survey_outbox.h"

namespace {

namespace fs = std::filesystem;

// A data directory whose outbox holds n survey requests of a typical length.
fs::path outboxDir(int n) {
  const fs::path dir = fs::temp_directory_path() /
                       ("tg-store-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n));
  if (fs::exists(dir / "survey_outbox.sqlite")) return dir;
  fs::create_directories(dir);
  auto box = tg::SqliteSurveyOutbox::open(dir, nullptr);
  sqlite3* db = nullptr;
  sqlite3_open((dir / "survey_outbox.sqlite").c_str(), &db);
  const std::string sql =
      "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
      std::to_string(n) +
      ") INSERT INTO outbox (request) SELECT 'http://127.0.0.1:8080/gateway/tallowmere/test/"
      "write.php?file=survey' || i || '&lat=14.0911884307861&long=99.3058776855469&name=Gate%20"
      "' || i || '&radius=0.05' FROM k";
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return dir;
}

void BM_OutboxOpenWithCheck(benchmark::State& state) {
  const fs::path dir = outboxDir(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(tg::SqliteSurveyOutbox::open(dir, nullptr));
}
BENCHMARK(BM_OutboxOpenWithCheck)->Arg(100)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Baseline: the read of every waiting record that each map start makes.
void BM_OutboxReadWaiting(benchmark::State& state) {
  const fs::path dir = outboxDir(static_cast<int>(state.range(0)));
  auto box = tg::SqliteSurveyOutbox::open(dir, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(box->waiting());
}
BENCHMARK(BM_OutboxReadWaiting)->Arg(100)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
