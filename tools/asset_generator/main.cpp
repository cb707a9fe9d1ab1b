// tg_asset_generator CATALOGUE OUTDIR [--font FILE]: draws every picture the catalogue
// declares (PNG; panoramas as JPEG) and the click sound into OUTDIR. Entries that name a file
// of their own (a province pack's photos) are left alone. The same input gives the
// same files, byte for byte.

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "drawing.h"
#include "render/jpeg_codec.h"
#include "scenes.h"

namespace {

void writeClick(const std::filesystem::path& file) {
  // 70 ms: a 1.8 kHz tone with a short noise attack, decaying fast.
  constexpr int kRate = 44100;
  constexpr int kSamples = kRate * 70 / 1000;
  std::vector<std::int16_t> samples(kSamples);
  std::uint32_t lcg = 12345;
  for (int i = 0; i < kSamples; ++i) {
    const double t = static_cast<double>(i) / kRate;
    lcg = lcg * 1664525u + 1013904223u;
    const double n = (static_cast<double>(lcg >> 8) / 16777216.0) * 2 - 1;
    const double v = std::exp(-t * 70) * (0.6 * std::sin(2 * 3.14159265358979 * 1800 * t) +
                                          0.4 * n * std::exp(-t * 400));
    samples[i] = static_cast<std::int16_t>(std::lround(v * 24000));
  }
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t bytes = kSamples * 2;
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::cerr << "usage: tg_asset_generator CATALOGUE OUTDIR [--font FILE]\n";
    return 2;
  }
  const std::filesystem::path catalogue = argv[1];
  const std::filesystem::path outDir = argv[2];
  const std::filesystem::path fontSetting = argc == 5 ? argv[4] : "";
  std::ifstream in(catalogue);
  const nlohmann::json doc =
      in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json::object();
  if (doc.is_discarded() || !doc.is_object()) {
    std::cerr << catalogue.string() << ": not a JSON object\n";
    return 1;
  }
  const auto fontFile = tg::render::findThaiFont(fontSetting);
  if (fontFile.empty()) {
    std::cerr << "tg_asset_generator: no Thai-capable font (install fonts-thai-tlwg)\n";
    return 1;
  }
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::cerr << "tg_asset_generator: " << SDL_GetError() << "\n";
    return 1;
  }
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  // Panoramas take most of the time and draw no text: worker threads draw and save them while
  // this thread draws the pictures that need the font (which is not shared between threads).
  std::atomic<int> failures = 0;
  struct Job {
    std::string name;
    const nlohmann::json* entry;
    int w, h;
  };
  std::vector<Job> panoramas, pictures;
  for (const auto& [name, entry] : doc.items()) {
    // A pack's own photo or panorama is never drawn over.
    if (entry.is_object() && entry.contains("file")) continue;
    const auto size = entry.is_object() ? entry.value("size", nlohmann::json()) : nlohmann::json();
    if (!size.is_array() || size.size() != 2 || !size[0].is_number() || !size[1].is_number()) {
      std::cerr << catalogue.string() << ": " << name << ": size: expected two numbers\n";
      ++failures;
      continue;
    }
    // Names become file names: nothing but a plain name is accepted.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name[0] == '.') {
      std::cerr << catalogue.string() << ": " << name << ": not a plain picture name\n";
      ++failures;
      continue;
    }
    // A scene the generator does not know is drawn as a plain landscape, and said so.
    if (const auto scene = entry.value("scene", nlohmann::json());
        scene.is_string() && entry.value("kind", "") != "panorama" &&
        !tg::assets::knownScene(scene.get<std::string>()))
      std::cerr << catalogue.string() << ": " << name << ": scene \"" << scene.get<std::string>()
                << "\" is not one the generator draws; a landscape is drawn\n";
    Job job{name, &entry, std::clamp(size[0].get<int>(), 1, 8192),
            std::clamp(size[1].get<int>(), 1, 8192)};
    (entry.value("kind", "") == "panorama" ? panoramas : pictures).push_back(std::move(job));
  }
  // The largest first, so that no worker is left with it at the end.
  std::stable_sort(panoramas.begin(), panoramas.end(),
                   [](const Job& a, const Job& b) { return a.w * a.h > b.w * b.h; });
  auto save = [&](const tg::assets::Picture& picture, const std::string& name, bool jpeg) {
    const auto file = outDir / (name + (jpeg ? ".jpg" : ".png"));
    std::string error;
    if (jpeg) {
      // Restart markers after every row of blocks let the viewer decode it on all cores.
      const SDL_Surface* s = picture.surface();
      const auto bytes =
          tg::render::encodeJpeg(static_cast<const std::uint8_t*>(s->pixels), s->w, s->h,
                                 static_cast<std::size_t>(s->pitch), 90, error);
      std::ofstream out(file, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      if (bytes.empty() || !out) error = error.empty() ? "cannot be written" : error;
    } else if (IMG_SavePNG(picture.surface(), file.c_str()) != 0) {
      error = IMG_GetError();
    }
    if (!error.empty()) {
      std::cerr << file.string() << ": " << error << "\n";
      ++failures;
    }
  };
  // Scenes under text (photos) need no font either: they are drawn first, each once, by every
  // thread, then the pictures with text are finished here while the workers go on with the
  // panoramas.
  struct SceneJob {
    const Job* job;
    std::unique_ptr<tg::assets::Picture> picture;
  };
  std::map<std::string, SceneJob> sceneByKey;
  std::vector<std::pair<const Job*, std::string>> withScene;
  for (const Job& job : pictures) {
    const std::string key = tg::assets::sceneKey(job.name, *job.entry);
    if (key.empty()) continue;
    // The size is part of what is drawn.
    const std::string sized = key + "@" + std::to_string(job.w) + "x" + std::to_string(job.h);
    sceneByKey.try_emplace(sized, SceneJob{&job, nullptr});
    withScene.emplace_back(&job, sized);
  }
  std::vector<SceneJob*> scenes;
  for (auto& [key, s] : sceneByKey) scenes.push_back(&s);
  std::latch scenesDone(static_cast<std::ptrdiff_t>(scenes.size()));
  std::atomic<std::size_t> nextScene = 0;
  auto drawScenes = [&] {
    for (std::size_t k = nextScene++; k < scenes.size(); k = nextScene++) {
      SceneJob& s = *scenes[k];
      s.picture = std::make_unique<tg::assets::Picture>(s.job->w, s.job->h);
      tg::assets::drawSceneOf(*s.picture, s.job->name, *s.job->entry);
      scenesDone.count_down();
    }
  };
  {
    tg::render::FontSet fonts(fontFile);
    std::atomic<std::size_t> next = 0;
    auto drawPanoramas = [&] {
      drawScenes();
      for (std::size_t k = next++; k < panoramas.size(); k = next++) {
        const Job& job = panoramas[k];
        tg::assets::Picture picture(job.w, job.h);
        tg::assets::drawPanorama(picture, job.name, *job.entry, fonts);
        save(picture, job.name, true);
      }
    };
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < workers; ++k) threads.emplace_back(drawPanoramas);
    drawScenes();
    scenesDone.wait();
    std::map<const Job*, const tg::assets::Picture*> sceneOf;
    for (const auto& [job, key] : withScene) sceneOf[job] = sceneByKey.at(key).picture.get();
    // Compressing a PNG takes longer than drawing most pictures: savers do it meanwhile.
    std::mutex queueMutex;
    std::condition_variable queued;
    std::deque<std::pair<std::unique_ptr<tg::assets::Picture>, std::string>> toSave;
    bool drawn = false;
    auto saver = [&] {
      while (true) {
        std::unique_lock lock(queueMutex);
        queued.wait(lock, [&] { return drawn || !toSave.empty(); });
        if (toSave.empty()) return;
        auto item = std::move(toSave.front());
        toSave.pop_front();
        lock.unlock();
        save(*item.first, item.second, false);
      }
    };
    std::vector<std::thread> savers;
    for (unsigned k = 0; k < workers; ++k) savers.emplace_back(saver);
    for (const Job& job : pictures) {
      auto picture = std::make_unique<tg::assets::Picture>(job.w, job.h);
      const auto s = sceneOf.find(&job);
      tg::assets::draw(*picture, job.name, *job.entry, fonts,
                       s == sceneOf.end() ? nullptr : s->second);
      std::lock_guard lock(queueMutex);
      toSave.emplace_back(std::move(picture), job.name);
      queued.notify_one();
    }
    {
      std::lock_guard lock(queueMutex);
      drawn = true;
    }
    queued.notify_all();
    for (auto& t : savers) t.join();
    for (auto& t : threads) t.join();
  }
  writeClick(outDir / "click.wav");
  std::ofstream(outDir / ".generated") << doc.size() << " pictures\n";
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
  return failures ? 1 : 0;
}
