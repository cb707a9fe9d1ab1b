// Opening an information popup of 10 pages, 6 slideshow pictures and 3 360 buttons: the time
// from the tap's handler to the end of the frame that built it, beside a plain frame of the
// same menu. Headless frames decode no picture; what stands for a decode is the native-size
// lookup of a picture, counted per opening.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/session.h"
#include "content/button_route_info.h"
#include "content/info_panel_manager.h"
#include "shell/canvas_manager.h"

namespace {

namespace fs = std::filesystem;
constexpr double kDt = 1.0 / 60.0;

// Counts the lookups each picture gets from the content's catalogue.
class CountingAssets final : public tg::Assets {
 public:
  // Keeps a reference, so the wrapped catalogue must outlive this object.
  explicit CountingAssets(const tg::Assets& inner) : inner_(inner) {}
  std::optional<tg::Vec2> spriteSize(std::string_view sprite) const override {
    // Counted before forwarding, so a lookup that finds no size counts too.
    ++lookups_[std::string(sprite)];
    return inner_.spriteSize(sprite);
  }
  long total() const {
    long n = 0;
    for (const auto& [name, count] : lookups_) n += count;
    return n;
  }
  std::size_t distinct() const { return lookups_.size(); }
  void reset() { lookups_.clear(); }

 private:
  const tg::Assets& inner_;
  mutable std::map<std::string, long> lookups_;
};

struct Menu {
  tg::detail::TypeLibrary types;
  tg::detail::MemoryLog log;
  tg::detail::MemoryTrace trace;
  std::unique_ptr<tg::app::Session> session;
  std::unique_ptr<CountingAssets> assets;
  tg::ButtonRouteInfo* entry = nullptr;
  tg::CanvasManager* menu = nullptr;

  Menu() {
    const fs::path data =
        fs::temp_directory_path() / ("tg-content-bench-" + std::to_string(::getpid()));
    // The process id keeps parallel runs apart, and clearing the folder keeps an earlier run's
    // store from leaking into this one.
    fs::remove_all(data);
    fs::create_directories(data);
    tg::app::registerAllTypes(types);
    tg::app::SessionConfig config;
    config.contentDir = TG_CONTENT_DIR;
    config.dataDir = data;
    std::vector<std::string> errors;
    session = tg::app::Session::launch(config, types, log, trace, errors);
    if (!session) std::abort();
    session->store().setInt("Tutorial", 1);
    session->store().setString("language", "EN");
    auto& engine = session->engine();
    // The launch's own catalogue is found before the wrapper takes its place, so the wrapper
    // forwards to the real one and not to itself.
    assets = std::make_unique<CountingAssets>(*engine.services().find<tg::Assets>());
    engine.services().install<tg::Assets>(*assets);
    for (int i = 0; i < 10; ++i) session->frame(kDt);
    for (tg::Component* c : engine.world().components()) {
      // The first component of each type is kept; a failed cast gives null and the search goes on.
      if (!entry) entry = dynamic_cast<tg::ButtonRouteInfo*>(c);
      if (!menu) menu = dynamic_cast<tg::CanvasManager*>(c);
    }
    if (!entry || !menu) std::abort();
    // The demo's pictures, cycled to the size asked for.
    const auto th = entry->spriteInfoTH, en = entry->spriteInfoEN, photos = entry->spriteSlideShow;
    // The lists are refilled from the copies just taken. Each copy needs at least one picture for
    // the modulo; with three, the ten pages take 0, 1, 2, 0, 1, 2, 0, 1, 2, 0.
    entry->spriteInfoTH.clear();
    entry->spriteInfoEN.clear();
    entry->positionYInfoPopup.assign(10, 30);
    for (std::size_t i = 0; i < 10; ++i) {
      entry->spriteInfoTH.push_back(th[i % th.size()]);
      entry->spriteInfoEN.push_back(en[i % en.size()]);
    }
    entry->spriteSlideShow.clear();
    for (std::size_t i = 0; i < 6; ++i) entry->spriteSlideShow.push_back(photos[i % photos.size()]);
    // One position for each of the six slideshow pictures, as the ten above match the ten pages.
    entry->positionXImageSlideShow.assign(6, 20);
    entry->spriteButton = {"face360_huai_sai_ngam_th", "face360_khao_mek_lom_th",
                           "face360_doi_kham_saeng_th"};
    // In the same order as the button pictures above, so each index names one place in both lists.
    entry->nameIamge360 = {"pano_huai_sai_ngam", "pano_khao_mek_lom", "pano_doi_kham_saeng"};
    // Leaves the entry's topic page open, the state both benchmarks start from.
    menu->OnButtonRoute();
    menu->OnButtonRouteTopic(entry->indexRoute);
    session->frame(kDt);
  }

  // The close path: emptied, slid out and hidden.
  void close() {
    menu->OnButtonHome(2);
    // 14 frames of 1/60 s give the closing about 0.23 s of app time before the next opening.
    for (int i = 0; i < 14; ++i) session->frame(kDt);
  }
};

void BM_MenuFrameWithTopicPage(benchmark::State& state) {
  // Built before the loop, so the launch and the setup are not timed.
  Menu m;
  for (auto _ : state) m.session->frame(kDt);
}
BENCHMARK(BM_MenuFrameWithTopicPage)->Unit(benchmark::kMicrosecond);

void BM_OpenAndBuildInfoPopup(benchmark::State& state) {
  Menu m;
  auto* panel = m.entry->popupInfo.get<tg::InfoPanelManager>();
  long opens = 0;
  // Drops the lookups made during setup, so the counters cover only the loop.
  m.assets->reset();
  for (auto _ : state) {
    m.entry->OnButtonInfo();
    m.session->frame(kDt);
    // Only the tap's handler and one frame are timed; the check and the closing are left out.
    state.PauseTiming();
    if (panel->imageInfo.size() != 10 || panel->imageSlideShow.size() != 6)
      state.SkipWithError("the popup was not built");
    ++opens;
    m.close();
    state.ResumeTiming();
  }
  // The counter keeps running while the timer is paused, so lookups made during closing are
  // included: 60 lookups over 5 openings would show 12.
  state.counters["size_lookups/open"] =
      static_cast<double>(m.assets->total()) / static_cast<double>(opens);
  // Not divided by the openings, since a picture looked up again adds no new name.
  state.counters["distinct_pictures"] = static_cast<double>(m.assets->distinct());
  // A constant, not a measurement.
  state.counters["decodes/open"] = 0;
  // The log lives as long as the Menu, so a line written at launch or in any frame fails the run,
  // with the first line as its reason.
  if (!m.log.lines().empty()) state.SkipWithError(m.log.lines().front().c_str());
}
BENCHMARK(BM_OpenAndBuildInfoPopup)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
