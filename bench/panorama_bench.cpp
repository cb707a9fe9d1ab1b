// Panoramas in the viewer: decoding an 8192x4096 JPEG beside libjpeg-turbo's own djpeg tool run
// as a process on the same file (target: at most 0.8x its time), with and without restart
// markers and at the launch level's size limit; sending one band to the GPU with its pixels
// beside an empty allocation filled afterwards; the viewer's frames while such a panorama loads
// (targets: shown within 6 frames, none over 33 ms, the process's memory at most 250 MB); the
// turning panorama's frame at quality levels 2, 3 and 5; and a steady head-mounted frame, which
// must draw the skybox once per eye and upload nothing. Runs under SDL's offscreen driver.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <utility>

#include "app/session.h"
#include "app/window_backend.h"
#include "platform/quality.h"
#include "platform/skybox.h"
#include "render/jpeg_codec.h"
#include "render/panorama_loader.h"
#include "render/skybox_renderer.h"
#include "viewer/demo_scene_manager.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kDt = 1.0 / 60.0;

fs::path benchDir() {
  return fs::temp_directory_path() / ("tg-panorama-bench-" + std::to_string(::getpid()));
}

// A panorama-like picture: a smooth sky over ground with blotches of every size and a little
// grain, compressed at quality 90, 4:2:0, so the decoder meets photo-like work (about 1.5 bits
// a pixel) rather than pure noise or flat colour. Written as the asset generator writes
// panoramas (restart markers after every row of blocks), or plainly, as most cameras do.
const fs::path& bigPanorama(bool restarts = true) {
  // The source pixels are dropped once both files are written: the viewer's memory figure
  // must not carry them.
  auto source = [] {
    constexpr int W = 8192, H = 4096;
    std::vector<unsigned char> px(static_cast<std::size_t>(W) * H * 4);
    std::uint32_t lcg = 7;
    auto hash = [](int x, int y) {
      std::uint32_t h =
          static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
      h = (h ^ (h >> 13)) * 1274126177u;
      return static_cast<int>((h ^ (h >> 16)) & 63);
    };
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        unsigned char* p = px.data() + (static_cast<std::size_t>(y) * W + x) * 4;
        lcg = lcg * 1664525u + 1013904223u;
        const int grain = static_cast<int>(lcg >> 29);
        if (y < H / 2) {
          p[0] = static_cast<unsigned char>(90 + y * 100 / H + grain);
          p[1] = static_cast<unsigned char>(140 + y * 80 / H + grain);
          p[2] = 230;
        } else {
          const int n = (hash(x / 32, y / 32) + hash(x / 8, y / 8) / 2) / 2 + grain * 2;
          p[0] = static_cast<unsigned char>(100 + n);
          p[1] = static_cast<unsigned char>(80 + n);
          p[2] = static_cast<unsigned char>(50 + n / 2);
        }
        p[3] = 255;
      }
    return px;
  };
  auto write = [](const std::vector<unsigned char>& pixels, bool marked) {
    constexpr int W = 8192, H = 4096;
    std::vector<unsigned char> jpeg;
    std::string error;
    if (marked) {
      jpeg = tg::render::encodeJpeg(pixels.data(), W, H, W * 4u, 90, error);
    } else {
      tjhandle tj = tjInitCompress();
      unsigned char* out = nullptr;
      unsigned long size = 0;
      tjCompress2(tj, pixels.data(), W, 0, H, TJPF_RGBA, &out, &size, TJSAMP_420, 90, 0);
      jpeg.assign(out, out + size);
      tjFree(out);
      tjDestroy(tj);
    }
    fs::create_directories(benchDir());
    const fs::path f = benchDir() / (marked ? "pano_bench_8k.jpg" : "pano_bench_8k_plain.jpg");
    std::ofstream(f, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()),
               static_cast<std::streamsize>(jpeg.size()));
    std::fprintf(stderr, "panorama: %dx%d, %zu bytes, %s, %d decoding threads\n", W, H, jpeg.size(),
                 marked ? "restart markers" : "no restart markers",
                 tg::render::jpegDecodeThreads(jpeg));
    return f;
  };
  static const std::pair<fs::path, fs::path> files = [&] {
    const std::vector<unsigned char> pixels = source();
    return std::pair{write(pixels, true), write(pixels, false)};
  }();
  return restarts ? files.first : files.second;
}

// Seconds for djpeg to decode the file to /dev/null, process start included; negative when
// djpeg is missing.
double djpegSeconds(const fs::path& file) {
  const std::string path = file.string();
  char* argv[] = {const_cast<char*>("djpeg"), const_cast<char*>("-outfile"),
                  const_cast<char*>("/dev/null"), const_cast<char*>(path.c_str()), nullptr};
  const auto t0 = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Decodes as the loader does, into fresh memory (the loader gives each picture's memory back
// once it is uploaded); limit is the quality level's picture size limit (0: none).
double decodeSeconds(const fs::path& file, int limit) {
  const auto t0 = Clock::now();
  std::string error;
  auto image = tg::render::decodePicture(file, limit, error);
  benchmark::DoNotOptimize(image.pixels.data());
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  return image.empty() ? -1 : s;
}

// Args: the file has restart markers (1) or not (0); the size limit (8192: level 5, full size;
// 2048: the launch level 3).
void BM_DecodePanorama8k(benchmark::State& state) {
  const fs::path& file = bigPanorama(state.range(0) != 0);
  const int limit = static_cast<int>(state.range(1));
  for (auto _ : state) {
    const double s = decodeSeconds(file, limit);
    if (s < 0) return state.SkipWithError("decoding failed");
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_DecodePanorama8k)
    ->ArgNames({"restarts", "limit"})
    ->Args({1, 8192})
    ->Args({0, 8192})
    ->Args({1, 2048})
    ->Args({0, 2048})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The same library on one thread, straight to RGBA, for reference.
void BM_OneThreadPanorama8k(benchmark::State& state) {
  const fs::path& file = bigPanorama();
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, sub = 0, cs = 0;
  tjDecompressHeader3(tj, bytes.data(), bytes.size(), &w, &h, &sub, &cs);
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4);
  for (auto _ : state)
    tjDecompress2(tj, bytes.data(), bytes.size(), px.data(), w, 0, h, TJPF_RGBA,
                  TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE);
  tjDestroy(tj);
}
BENCHMARK(BM_OneThreadPanorama8k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DjpegPanorama8k(benchmark::State& state) {
  const fs::path& file = bigPanorama();
  for (auto _ : state) {
    const double s = djpegSeconds(file);
    if (s < 0) return state.SkipWithError("djpeg (libjpeg-turbo-progs) did not run");
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_DjpegPanorama8k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The two side by side, alternating, so both see the same machine state: ratio = ours / djpeg
// (djpeg always decodes the whole picture). Args as BM_DecodePanorama8k.
void BM_DecodeVersusDjpeg(benchmark::State& state) {
  const fs::path& file = bigPanorama(state.range(0) != 0);
  const int limit = static_cast<int>(state.range(1));
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double a = decodeSeconds(file, limit);
    const double b = djpegSeconds(file);
    if (a < 0 || b < 0) return state.SkipWithError("a decoder failed");
    ours += a;
    theirs += b;
    state.SetIterationTime(a);
  }
  state.counters["ours_ms"] = ours * 1000 / static_cast<double>(state.iterations());
  state.counters["djpeg_ms"] = theirs * 1000 / static_cast<double>(state.iterations());
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_DecodeVersusDjpeg)
    ->ArgNames({"restarts", "limit"})
    ->Args({1, 8192})
    ->Args({0, 8192})
    ->Args({1, 2048})
    ->Args({0, 2048})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One band of an 8192x4096 panorama (8192x1026 RGBA, 33.6 MB) sent to the GPU: allocated
// with its pixels, as the loader does (arg 1), or allocated empty and then filled 4 MiB at a
// time (arg 0, the baseline); then drawn from once, so the driver cannot defer the work.
void BM_UploadBand(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  tg::render::WindowConfig wc;
  wc.hidden = true;
  wc.assetsDir = TG_ASSETS_DIR;
  std::string error;
  auto window = tg::render::Window::open(wc, error);
  if (!window) return state.SkipWithError(("no window: " + error).c_str());
  constexpr int W = 8192, H = 1026;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(W) * H * 4, 90);
  const bool withPixels = state.range(0) != 0;
  for (auto _ : state) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (withPixels) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      const int rows = (4 << 20) / (W * 4);
      for (int y = 0; y < H; y += rows)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, W, std::min(rows, H - y), GL_RGBA, GL_UNSIGNED_BYTE,
                        px.data() + static_cast<std::size_t>(y) * W * 4);
    }
    glFinish();
    glDeleteTextures(1, &t);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * px.size()));
}
BENCHMARK(BM_UploadBand)->ArgName("with_pixels")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Processor time of the calling thread.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A launch in a hidden window whose assets are the demo's plus the big panorama.
struct Viewer {
  tg::detail::TypeLibrary types;
  tg::detail::MemoryLog log;
  tg::detail::MemoryTrace trace;
  fs::path assets = benchDir() / "assets";
  fs::path dataDir = benchDir() / "data";
  std::unique_ptr<tg::render::Window> window;
  std::unique_ptr<tg::app::WindowBackend> display;
  std::unique_ptr<tg::app::Session> session;
  std::string error;

  // Opens the viewer on the small demo panorama at a quality level (its picture size limit
  // reaches the panoramas decoded after it).
  bool open(int level) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    bigPanorama();
    fs::remove_all(assets);
    fs::remove_all(dataDir);
    fs::create_directories(assets);
    for (const auto& e : fs::directory_iterator(TG_ASSETS_DIR))
      fs::create_symlink(e.path(), assets / e.path().filename());
    fs::create_symlink(bigPanorama(), assets / "pano_bench_8k.jpg");
    tg::render::WindowConfig wc;
    wc.hidden = true;
    wc.screenWidth = 1080;
    wc.screenHeight = 1920;
    wc.assetsDir = assets;
    window = tg::render::Window::open(wc, error);
    if (!window) return false;
    display = std::make_unique<tg::app::WindowBackend>(*window, true);
    tg::app::registerAllTypes(types);
    if (!launch()) return false;
    auto& store = session->store();
    store.setInt("Tutorial", 1);
    store.setString("language", "EN");
    store.setInt("First", 1);
    store.setString("NameImage", "pano_tham_phra_chan");
    session->exitNormally();
    if (!launch()) return false;
    session->engine().services().find<tg::Quality>()->setLevel(level);
    for (int i = 0; i < 10; ++i) session->frame(kDt);
    session->engine().context().scenes.load(4);
    return waitFor("pano_tham_phra_chan");
  }
  bool launch() {
    session.reset();
    tg::app::SessionConfig c;
    c.backend = display.get();
    c.contentDir = TG_CONTENT_DIR;
    c.dataDir = dataDir;
    std::vector<std::string> errors;
    session = tg::app::Session::launch(c, types, log, trace, errors);
    if (!session) error = errors.empty() ? "launch failed" : errors.front();
    return session != nullptr;
  }
  tg::render::SkyboxRenderer& sky() { return window->renderer().skybox(); }
  tg::Material& material() {
    return session->engine().context().services.find<tg::Skybox>()->material();
  }
  // Frames until the panorama is on screen; the longest of them in seconds, or -1, and the
  // most processor time one of them took on this thread (what a loaded machine's waiting for a
  // core leaves out). Paced frames start 1/60 s apart, as with vsync; others follow each other
  // at once.
  double waitFor(const std::string& name, int* frames = nullptr, bool paced = false,
                 double* longestCpu = nullptr) {
    double longest = 0;
    auto next = Clock::now();
    for (int i = 0; i < 3000; ++i) {
      if (paced) std::this_thread::sleep_until(next);
      const auto t0 = Clock::now();
      const double c0 = threadSeconds();
      next = t0 + std::chrono::microseconds(16667);
      session->frame(kDt);
      longest = std::max(longest, std::chrono::duration<double>(Clock::now() - t0).count());
      if (longestCpu) *longestCpu = std::max(*longestCpu, threadSeconds() - c0);
      if (sky().shown() == name && !sky().loading()) {
        if (frames) *frames = i + 1;
        return longest;
      }
    }
    return -1;
  }
  // Frames until the loader has nothing left to do, its memory given back (at most 10 s).
  void settle() {
    const auto until = Clock::now() + std::chrono::seconds(10);
    do {
      session->frame(kDt);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (!sky().loader().idle() && Clock::now() < until);
    glFinish();
  }
  ~Viewer() {
    session.reset();
    display.reset();
    window.reset();
    fs::remove_all(assets);
    fs::remove_all(dataDir);
  }
};

// Proportional set size of this process in MB, as /proc reports it.
double pssMegabytes() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string key;
  double kb = 0;
  while (in >> key) {
    if (key == "Pss:") {
      in >> kb;
      break;
    }
    in.ignore(1 << 20, '\n');
  }
  return kb / 1024;
}

// From asking for the 8192x4096 panorama to seeing it: every frame is drawn meanwhile, the old
// panorama showing; the counter longest_frame_ms is the worst of them (target: under 33 ms),
// frames_to_show how many frames it took (target: 6 at most), and pss_mb the process's memory
// with it on screen (target: 250 MB at most). Args: the quality level (5 shows it at full
// size, 3 is the launch level, limit 2048) and whether frames are paced at 60 Hz.
void BM_ViewerFramesWhileLoading8k(benchmark::State& state) {
  Viewer v;
  if (!v.open(static_cast<int>(state.range(0))))
    return state.SkipWithError(("no viewer: " + v.error).c_str());
  const bool paced = state.range(1) != 0;
  double longest = 0, longestCpu = 0, frames = 0, pss = 0;
  int width = 0, bands = 0;
  for (auto _ : state) {
    v.material().setTexture("_Tex", tg::Texture{"pano_bench_8k"});
    int n = 0;
    const double s = v.waitFor("pano_bench_8k", &n, paced, &longestCpu);
    if (s < 0) return state.SkipWithError("the panorama never showed");
    longest = std::max(longest, s);
    frames += n;
    // Back to the small one, so the next round loads the big one afresh.
    state.PauseTiming();
    // Once the loader has given its memory back (the driver's copy stays).
    v.settle();
    pss = std::max(pss, pssMegabytes());
    const auto* shown = v.sky().loader().texture("pano_bench_8k");
    width = shown->width;
    bands = shown->bands;
    v.material().setTexture("_Tex", tg::Texture{"pano_tham_phra_chan"});
    v.waitFor("pano_tham_phra_chan");
    v.settle();
    state.ResumeTiming();
  }
  state.counters["longest_frame_ms"] = longest * 1000;
  state.counters["longest_frame_cpu_ms"] = longestCpu * 1000;
  state.counters["frames_to_show"] = frames / static_cast<double>(state.iterations());
  state.counters["pss_mb"] = pss;
  state.counters["width"] = width;
  state.counters["bands"] = bands;
  state.counters["upload_MBps"] = v.sky().loader().uploadRate() / 1e6;
}
BENCHMARK(BM_ViewerFramesWhileLoading8k)
    ->ArgNames({"level", "paced"})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The 8k panorama turning a little every frame, drawn at a quality level: level 2 draws
// without multisampling, the baseline for levels 3 and 5, whose samples smooth the UI's and
// the 3D objects' edges (the sky has none). With sky:0 the same frame has no panorama, so the
// difference is what drawing the sky costs at that level.
void BM_RotatingFrame8k(benchmark::State& state) {
  Viewer v;
  if (!v.open(static_cast<int>(state.range(0))))
    return state.SkipWithError(("no viewer: " + v.error).c_str());
  v.material().setTexture("_Tex", tg::Texture{"pano_bench_8k"});
  if (v.waitFor("pano_bench_8k") < 0) return state.SkipWithError("the panorama never showed");
  if (state.range(1) == 0) {
    v.material().setTexture("_Tex", tg::Texture{});
    v.session->frame(kDt);
  }
  float turn = 0;
  for (auto _ : state) {
    turn += 0.5f;
    v.material().setFloat("_Rotation", turn);
    v.session->frame(kDt);
    glFinish();
  }
  state.counters["samples"] = v.window->renderer().samplesInUse();
}
BENCHMARK(BM_RotatingFrame8k)
    ->ArgNames({"level", "sky"})
    ->ArgsProduct({{2, 3, 5}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// A steady frame of the viewer in the headset mode: the skybox draw calls and uploads per
// frame are counted (targets: 2 and 0).
void BM_SteadyHeadsetFrame(benchmark::State& state) {
  Viewer v;
  if (!v.open(tg::render::WindowQuality::kStartLevel))
    return state.SkipWithError(("no viewer: " + v.error).c_str());
  tg::DemoSceneManager* manager = nullptr;
  for (tg::Component* c : v.session->engine().world().components())
    if (auto* m = dynamic_cast<tg::DemoSceneManager*>(c)) manager = m;
  if (!manager) return state.SkipWithError("no viewer controller");
  manager->SwitchMode("vr");
  // The device loads by the next frame, the reticle after 1 s and its mesh after 2 s.
  for (int i = 0; i < 180; ++i) v.session->frame(kDt);
  if (!v.session->engine().context().headset.enabled())
    return state.SkipWithError("the headset did not switch on");
  const auto uploads = tg::render::counters().uploads;
  const auto calls = v.sky().drawCalls();
  for (auto _ : state) v.session->frame(kDt);
  const double n = static_cast<double>(state.iterations());
  state.counters["sky_draws_per_frame"] = static_cast<double>(v.sky().drawCalls() - calls) / n;
  state.counters["uploads_per_frame"] =
      static_cast<double>(tg::render::counters().uploads - uploads) / n;
}
BENCHMARK(BM_SteadyHeadsetFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(benchDir(), ec);
  return 0;
}
