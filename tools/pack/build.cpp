#include "tools/pack/build.h"

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/pack/checks.h"
#include "tools/pack/content.h"
#include "tools/pack/media.h"
#include "tools/pack/photo.h"
#include "tools/pack/pin_plan.h"

extern char** environ;

namespace tg::pack {

namespace fs = std::filesystem;

namespace {

// [SECTION] Files, hashes, processes

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes only when the text differs, so that an unchanged file keeps its time.
bool writeIfChanged(const fs::path& p, const std::string& text) {
  std::error_code ec;
  if (fs::exists(p, ec) && readFile(p) == text) return false;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream(p, std::ios::binary) << text;
  return true;
}

// FNV-1a: a stable fingerprint of what a stage reads, to tell what changed since the last build.
std::string fingerprint(const std::string& data, std::uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : data) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// Runs a program with an argument vector (no shell); its exit status, or -1.
int runProgram(const std::vector<std::string>& args, bool quiet = false) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::uintmax_t bytesUnder(const fs::path& dir) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec) && it->path().string().find("/.pack") == std::string::npos)
      total += it->file_size(ec);
  return total;
}

long long tilesIn(const fs::path& mbtiles) {
  sqlite3* db = nullptr;
  long long n = 0;
  if (sqlite3_open_v2(mbtiles.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM tiles", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

std::string human(std::uintmax_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return buf;
}

// [SECTION] One build

class Build {
 public:
  Build(const fs::path& dir, const fs::path& out, const Tools& tools, std::ostream& log)
      : dir_(dir), out_(out), tools_(tools), log_(log), problems_("province.toml") {}

  int run() {
    const auto started = std::chrono::steady_clock::now();
    if (!prepareOut()) return 1;
    stage("check");
    auto manifest = loadManifest(dir_, problems_);
    std::optional<PinPlan> plan;
    if (manifest && manifest->parsed) {
      checkManifest(*manifest, problems_);
      plan = planPins(*manifest, problems_);
    }
    if (!manifest || !plan || problems_.hasErrors()) {
      log_ << "\n";
      problems_.print(log_);
      log_ << "tourguide-pack: the pack has errors; nothing was built\n";
      return 1;
    }
    int warnings = 0;
    for (const auto& p : problems_.list()) warnings += p.warning;
    done(std::to_string(manifest->sites.size()) + " sites, " + std::to_string(plan->pins.size()) +
         " pins, " + std::to_string(warnings) + " warnings");
    problems_.print(log_);
    for (const auto& line : describePins(*plan)) log_ << "  " << line << "\n";

    stage("voices");
    Voices voices;
    if (!speak(*manifest, *plan, voices)) return 1;
    done(std::to_string(voices.size()) + " talks, " + std::to_string(redone_) + " made again");

    stage("content");
    Content content = makeContent(*manifest, *plan, voices, tools_.frames, problems_);
    if (problems_.hasErrors()) {
      problems_.print(log_);
      return 1;
    }
    int changed = 0;
    std::set<fs::path> keep;
    for (const auto& [rel, text] : content.files) {
      keep.insert(out_ / "content" / rel);
      changed += writeIfChanged(out_ / "content" / rel, text);
    }
    for (const auto& f : recordedClips_) keep.insert(f);
    prune(out_ / "content", keep);
    changed += writeIfChanged(out_ / "province.json", provinceSummary(*manifest));
    fs::create_directories(out_ / "web");
    done(std::to_string(content.files.size()) + " files, " + std::to_string(changed) + " changed");

    stage("pictures");
    if (!draw(content)) return 1;
    stage("media");
    if (!media(*manifest, content)) return 1;
    stage("map");
    map(*manifest);
    // Assets that no longer belong to the pack go.
    prune(out_ / "assets", assets_);
    saveState();

    long long tiles = 0;
    if (fs::exists(out_ / "map" / "province.mbtiles"))
      tiles += tilesIn(out_ / "map" / "province.mbtiles");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", seconds);
    log_ << "built " << out_.string() << ": " << manifest->sites.size() << " sites ("
         << plan->pins.size() << " pins), " << content.pictures << " pictures, "
         << content.panoramas << " panoramas, " << tiles << " tiles, " << human(bytesUnder(out_))
         << " in " << time << "\n";
    return 0;
  }

 private:
  bool prepareOut() {
    std::error_code ec;
    if (fs::exists(out_, ec) && fs::equivalent(out_, dir_, ec)) {
      log_ << "tourguide-pack: --out must not be the pack's own folder\n";
      return false;
    }
    if (fs::exists(out_, ec) && !fs::is_empty(out_, ec) && !fs::exists(out_ / ".pack", ec)) {
      log_ << "tourguide-pack: " << out_.string()
           << " exists and is not a built pack; give an empty or new folder\n";
      return false;
    }
    fs::create_directories(out_ / ".pack", ec);
    fs::create_directories(out_ / "assets", ec);
    fs::create_directories(out_ / "content", ec);
    if (ec) {
      log_ << "tourguide-pack: " << out_.string() << ": " << ec.message() << "\n";
      return false;
    }
    const auto state = Json::parse(readFile(out_ / ".pack" / "state.json"), nullptr, false);
    old_ = state.is_object() ? state : Json::object();
    state_ = Json::object();
    return true;
  }

  void stage(const std::string& name) {
    ++stageNo_;
    stageName_ = name;
    redone_ = 0;
    stageStart_ = std::chrono::steady_clock::now();
    log_ << "[" << stageNo_ << "/6] " << name << " ..." << std::flush;
  }
  void done(const std::string& what) {
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stageStart_).count();
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", s);
    log_ << " " << what << " (" << time << ")\n";
  }

  // The state of the last build for one item, and whether it still holds.
  bool unchanged(const std::string& group, const std::string& key, const std::string& hash) const {
    return old_.contains(group) && old_[group].contains(key) &&
           old_[group][key].value("hash", "") == hash;
  }
  void remember(const std::string& group, const std::string& key, Json value) {
    state_[group][key] = std::move(value);
  }

  void prune(const fs::path& dir, const std::set<fs::path>& keep) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file(ec) && !keep.contains(it->path())) stale.push_back(it->path());
    for (const auto& p : stale) fs::remove(p, ec);
  }

  void saveState() { std::ofstream(out_ / ".pack" / "state.json") << state_.dump(1) << "\n"; }

  // [SECTION] Stages

  bool speak(const Manifest& m, const PinPlan& plan, Voices& voices) {
    for (const auto& ref : talksOf(m, plan)) {
      // English first: a Thai talk without a clip lasts as long as its English one.
      for (const bool thai : {false, true}) {
        const std::string lang = thai ? "th" : "en";
        const std::string key = voiceKey(ref.number, lang);
        const std::string name = "voice_guide_" + std::to_string(ref.number) + "_" + lang;
        const auto& sentences = thai ? ref.talk->th : ref.talk->en;
        const std::string clip = thai ? ref.talk->clipTh : ref.talk->clipEn;
        std::string text;
        for (const auto& s : sentences) text += s + "\n";
        Voice voice;
        std::string error;
        if (!clip.empty()) {
          const fs::path src = dir_ / clip;
          const std::string ext = mediaKind(src) == MediaKind::Ogg ? ".ogg" : ".wav";
          const fs::path asset = out_ / "assets" / (name + ext);
          const fs::path content = out_ / "content" / "voices" / (name + ext);
          const std::string hash = fingerprint(readFile(src) + text + std::to_string(ref.number));
          if (!reuse("voices", key, hash, {asset, content}, voice)) {
            if (!recordedVoice(src, sentences, ref.number, voice, error)) {
              log_ << "\nprovince.toml:" << ref.talk->line << ": " << clip << ": " << error << "\n";
              return false;
            }
            fs::create_directories(content.parent_path());
            fs::copy_file(src, asset, fs::copy_options::overwrite_existing);
            fs::copy_file(src, content, fs::copy_options::overwrite_existing);
            ++redone_;
          }
          assets_.insert(asset);
          recordedClips_.push_back(content);
          keepVoice(key, hash, voice);
        } else if (!thai) {
          const fs::path asset = out_ / "assets" / (name + ".wav");
          const std::string hash = fingerprint(text + "espeak-ng en");
          if (!reuse("voices", key, hash, {asset}, voice)) {
            if (!speakEnglish(sentences, asset, voice, error)) {
              log_ << "\n" << error << "\n";
              return false;
            }
            ++redone_;
          }
          assets_.insert(asset);
          keepVoice(key, hash, voice);
        } else {
          voice = silentVoice(sentences, voices[voiceKey(ref.number, "en")].seconds, ref.number);
        }
        voices[key] = voice;
      }
    }
    return true;
  }

  bool reuse(const std::string& group, const std::string& key, const std::string& hash,
             const std::vector<fs::path>& files, Voice& voice) const {
    if (!unchanged(group, key, hash)) return false;
    for (const auto& f : files)
      if (!fs::exists(f)) return false;
    const Json& v = old_[group][key];
    voice.seconds = v.value("seconds", 0.0);
    voice.voiced = v.value("voiced", false);
    for (const auto& k : v.value("mouth", Json::array()))
      voice.mouth.emplace_back(k[0].get<double>(), k[1].get<std::string>());
    return true;
  }

  void keepVoice(const std::string& key, const std::string& hash, const Voice& voice) {
    Json mouth = Json::array();
    for (const auto& [t, s] : voice.mouth) mouth.push_back(Json::array({t, s}));
    remember(
        "voices", key,
        {{"hash", hash}, {"seconds", voice.seconds}, {"voiced", voice.voiced}, {"mouth", mouth}});
  }

  // Drawn pictures: only those whose description changed (or whose file went) are drawn again.
  bool draw(const Content& content) {
    const std::string generator = fingerprint(readFile(tools_.generator));
    Json todo = Json::object();
    for (const auto& [name, entry] : content.drawn.items()) {
      const std::string hash = fingerprint(entry.dump(), std::stoull(generator, nullptr, 16));
      const std::string ext = entry.value("kind", "") == "panorama" ? ".jpg" : ".png";
      const fs::path file = out_ / "assets" / (name + ext);
      assets_.insert(file);
      remember("drawn", name, {{"hash", hash}});
      if (!unchanged("drawn", name, hash) || !fs::exists(file)) todo[name] = entry;
    }
    // The click sound comes with the drawn pictures.
    assets_.insert(out_ / "assets" / "click.wav");
    assets_.insert(out_ / "assets" / ".generated");
    if (!todo.empty() || !fs::exists(out_ / "assets" / "click.wav")) {
      const fs::path list = out_ / ".pack" / "draw.json";
      std::ofstream(list) << todo.dump(1) << "\n";
      if (tools_.generator.empty() ||
          runProgram({tools_.generator.string(), list.string(), (out_ / "assets").string()}) != 0) {
        log_ << "\ntourguide-pack: drawing the pictures failed (" << tools_.generator.string()
             << ")\n";
        state_.erase("drawn");
        saveState();
        return false;
      }
    }
    done(std::to_string(content.drawn.size()) + " drawn, " + std::to_string(todo.size()) +
         " drawn again");
    return true;
  }

  bool media(const Manifest& m, const Content& content) {
    int redone = 0;
    for (const auto& job : content.media) {
      const fs::path src = m.dir / job.source;
      const bool jpeg = mediaKind(src) == MediaKind::Jpeg;
      const std::string ext = job.kind == MediaJob::Kind::Photo || jpeg ? ".jpg" : ".png";
      const fs::path asset = out_ / "assets" / (job.asset + ext);
      assets_.insert(asset);
      const std::string hash =
          fingerprint(readFile(src) + job.fit + std::to_string(job.focus[0]) + "," +
                      std::to_string(job.focus[1]) + std::to_string(job.width));
      remember("media", job.asset, {{"hash", hash}});
      if (unchanged("media", job.asset, hash) && fs::exists(asset)) continue;
      ++redone;
      std::string error;
      bool ok = true;
      if (job.kind == MediaJob::Kind::Photo) {
        Rgb photo;
        ok = readPhoto(src, photo, error) &&
             writeJpeg(framePhoto(photo, job.width, job.height, job.fit, job.focus), asset, 90,
                       error);
      } else if (jpeg) {
        // FIXME: panoramas are not yet scaled to the quality levels' sizes; they are copied
        // at their own size with restart markers added.
        ok = addRestartMarkers(src, asset, error);
      } else {
        std::error_code ec;
        fs::copy_file(src, asset, fs::copy_options::overwrite_existing, ec);
        if (ec) error = ec.message(), ok = false;
      }
      if (!ok) {
        log_ << "\nprovince.toml:" << job.line << ": " << job.path << ": " << job.source.string()
             << ": " << error << "\n";
        state_["media"].erase(job.asset);
        saveState();
        return false;
      }
    }
    done(std::to_string(content.media.size()) + " files, " + std::to_string(redone) +
         " made again");
    return true;
  }

  // FIXME: the map is drawn from the pack's GeoJSON; the path from an OpenStreetMap extract
  // (.osm/.osm.pbf through osmium or GDAL) belongs in this stage, behind the same source.
  void map(const Manifest& m) {
    const fs::path dir = out_ / "map";
    if (m.mapSource.empty() || tools_.mapScript.empty()) {
      done("skipped: no map source; the app's map shows its grid");
      return;
    }
    const fs::path source = m.dir / m.mapSource;
    const std::string hash =
        fingerprint(readFile(source) + readFile(tools_.mapScript) + m.attribution);
    remember("map", "pack", {{"hash", hash}});
    if (unchanged("map", "pack", hash) && fs::exists(dir / "province.mbtiles")) {
      done("unchanged");
      return;
    }
    if (runProgram({tools_.python, "-c", "import mapnik"}, true) != 0) {
      state_["map"].erase("pack");
      done("skipped: no Python with mapnik (install python3-mapnik); the app's map shows its grid");
      return;
    }
    fs::create_directories(dir);
    if (runProgram({tools_.python, tools_.mapScript.string(), source.string(), dir.string()}) !=
        0) {
      state_["map"].erase("pack");
      done("failed: the app's map shows its grid");
      return;
    }
    done("drawn");
  }

  fs::path dir_, out_;
  Tools tools_;
  std::ostream& log_;
  Problems problems_;
  Json old_, state_;
  std::set<fs::path> assets_;
  std::vector<fs::path> recordedClips_;
  int stageNo_ = 0;
  int redone_ = 0;
  std::string stageName_;
  std::chrono::steady_clock::time_point stageStart_;
};

}  // namespace

Tools findTools(const fs::path& exe) {
  Tools t;
  const fs::path bin = exe.parent_path();
  auto first = [](std::initializer_list<fs::path> candidates) {
    std::error_code ec;
    for (const auto& c : candidates)
      if (fs::exists(c, ec)) return c.lexically_normal();
    return fs::path();
  };
  // Installed: PREFIX/bin with PREFIX/share/tourguide/pack and PREFIX/libexec/tourguide; the
  // build tree: BUILD/tools/pack beside BUILD/tools/asset_generator, frames from the sources.
  t.frames = first({bin / ".." / "share" / "tourguide" / "pack" / "frames",
                    fs::path(TG_PACK_SOURCE_DIR) / "frames"});
  t.generator =
      first({bin / ".." / "libexec" / "tourguide" / "tg_asset_generator",
             bin / ".." / "asset_generator" / "tg_asset_generator", bin / "tg_asset_generator"});
  // The system's Python first: that is where Debian installs mapnik's module.
  if (fs::exists("/usr/bin/python3")) t.python = "/usr/bin/python3";
  t.mapScript = first({bin / ".." / "share" / "tourguide" / "pack" / "build_pack.py",
                       fs::path(TG_PACK_SOURCE_DIR) / ".." / "map_pack" / "build_pack.py"});
  return t;
}

int checkPack(const fs::path& dir, std::ostream& out) {
  Problems problems("province.toml");
  auto manifest = loadManifest(dir, problems);
  if (manifest && manifest->parsed) {
    checkManifest(*manifest, problems);
    planPins(*manifest, problems);
  }
  problems.print(out);
  int errors = 0, warnings = 0;
  for (const auto& p : problems.list()) (p.warning ? warnings : errors)++;
  out << (dir / "province.toml").string() << ": " << errors << " errors, " << warnings
      << " warnings\n";
  return errors ? 1 : 0;
}

int buildPack(const fs::path& dir, const fs::path& out, const Tools& tools, std::ostream& log) {
  return Build(dir, out, tools, log).run();
}

}  // namespace tg::pack
