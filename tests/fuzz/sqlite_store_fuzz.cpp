// The stores' open-and-migrate path on a file of random pages: a store opens whatever lies at its
// path (in place, moved aside, or in memory), stays usable, and a file moved aside is the file as
// it was found.
//
// Input: byte 0 picks the store (bits 0-1: preferences, survey outbox, tile cache) and the layout
// (bit 2): set, the rest of the input is the whole file; clear, byte 1 picks a page of a good
// file of that store, written by the store itself, and the rest overwrites that page from its
// start.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "services/preference_store.h"
#include "services/survey_outbox.h"
#include "services/tile_cache.h"

namespace {

namespace fs = std::filesystem;

enum Store { Prefs, Outbox, Cache };
constexpr const char* kFiles[] = {"prefs.sqlite", "survey_outbox.sqlite", "tile_cache.sqlite"};
constexpr std::size_t kPage = 4096;

fs::path scratch(std::string_view what) {
  // tmpfs where there is one: the stores sync every commit.
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  return base / ("tg-fuzz-sqlite-" + std::to_string(::getpid()) + "-" + std::string(what));
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// A good file of each store, with a few of everything, as the stores write them.
const std::string& goodFile(Store store) {
  static const auto files = [] {
    const fs::path dir = scratch("good");
    fs::remove_all(dir);
    {
      auto prefs = tg::PreferenceStore::open(dir, nullptr);
      for (int i = 0; i < 40; ++i) prefs->setString("Pin" + std::to_string(i), std::to_string(i));
      prefs->setInt("QLevel", 3);
      prefs->save();
      auto box = tg::SqliteSurveyOutbox::open(dir, nullptr);
      for (int i = 0; i < 40; ++i)
        box->release(box->keep("http://127.0.0.1:8080/gateway/tallowmere/test/write.php?file=" +
                               std::to_string(i) + std::string(200, 'x')));
      auto cache = tg::TileCache::open(dir, 1 << 20, nullptr);
      for (int i = 0; i < 20; ++i) cache->put({5, i, i}, std::string(500, 't'), 1, 2);
    }
    std::array<std::string, 3> bytes;
    for (int s = 0; s < 3; ++s) bytes[s] = readFile(dir / kFiles[s]);
    fs::remove_all(dir);
    return bytes;
  }();
  return files[store];
}

// Opens the store on what lies at its path and uses it; traps when it is not usable.
void exercise(Store store, const fs::path& dir) {
  bool told = false;
  const auto tell = [&](std::string_view) { told = true; };
  switch (store) {
    case Prefs: {
      auto prefs = tg::PreferenceStore::open(dir, tell);
      prefs->setInt("fuzz", 7);
      prefs->save();
      check(prefs->getInt("fuzz") == 7);
      for (const char* key : {"QLevel", "Pin3", "language"}) (void)prefs->getString(key);
      break;
    }
    case Outbox: {
      auto box = tg::SqliteSurveyOutbox::open(dir, tell);
      const auto waiting = box->waiting();
      const auto claimed = box->claim([](const tg::SurveyOutbox::Record&) { return true; });
      check(claimed.size() <= waiting.size());
      for (const auto& record : claimed) box->release(record.id);
      const std::int64_t id = box->keep("http://a/fuzz");
      check(id != 0);
      box->remove(id);
      break;
    }
    case Cache: {
      auto cache = tg::TileCache::open(dir, 1 << 20, tell);
      for (int i = 0; i < 3; ++i) (void)cache->get({5, i, i}, 1);
      cache->put({9, 1, 1}, "fuzz", 1, 2);
      check(told || cache->get({9, 1, 1}, 1).has_value());
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto store = static_cast<Store>((data[0] & 3) % 3);
  std::string file;
  if ((data[0] & 4) != 0) {
    file.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    file = goodFile(store);
    const std::size_t pages = file.size() / kPage;
    const std::size_t at = (data[1] % pages) * kPage;
    const std::size_t n = std::min(size - 2, kPage);
    file.replace(at, n, reinterpret_cast<const char*>(data + 2), n);
  }
  const fs::path dir = scratch("run");
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream out(dir / kFiles[store], std::ios::binary);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  exercise(store, dir);
  // A file moved aside is the file as it was found.
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(".corrupt-") != std::string::npos && name.find("-journal") == std::string::npos &&
        name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos)
      check(readFile(e.path()) == file);
  }
  fs::remove_all(dir);
  return 0;
}
