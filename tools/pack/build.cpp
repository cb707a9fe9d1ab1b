/*
 * Builds a province pack into an output folder, or just checks one, and finds the helper programs
 * and scripts this takes. A build checks the manifest, then makes voices, content, pictures,
 * media, map and web site in that order, since later stages use what earlier ones left in memory
 * or on disk. What makes a rebuild quick is a state file of fingerprints: a stage compares the
 * fingerprint of its inputs with the last build's and redoes an item when it differs or its output
 * is gone. Failures are written to the log and come back as exit code 1.
 */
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

// POSIX leaves the declaration of this to the program; runProgram hands it on, so that the
// programs it starts inherit the environment.
extern char** environ;

namespace tg::pack {

namespace fs = std::filesystem;

namespace {

// Ascending numbers as runs: "2 to 12, 14 to 22".
std::string numberRanges(const std::vector<int>& numbers) {
  // For {2, 3, 4, 14}: i = 0 runs j up to 2 and gives "2 to 4", then i = 3 stands alone and gives
  // ", 14". An empty list gives an empty string. A repeated number would start a run of its own,
  // so the input should hold none.
  std::string out;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    out += (out.empty() ? "" : ", ") + std::to_string(numbers[i]);
    if (j > i) out += " to " + std::to_string(numbers[j]);
    i = j + 1;
  }
  return out;
}

// [SECTION] Files, hashes, processes

std::string readFile(const fs::path& p) {
  // A file that is missing or cannot be opened reads as an empty string, with no error. The
  // fingerprints and the state file count on that: an absent input simply hashes as empty text.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes only when the text differs, so that an unchanged file keeps its time.
bool writeIfChanged(const fs::path& p, const std::string& text) {
  // The kept time matters to web(), which hashes the time of each file under content: a rewrite
  // with the same text would make the site be laid out again.
  std::error_code ec;
  if (fs::exists(p, ec) && readFile(p) == text) return false;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream(p, std::ios::binary) << text;
  return true;
}

// FNV-1a: a stable fingerprint of what a stage reads, to tell what changed since the last build.
std::string fingerprint(const std::string& data, std::uint64_t h = 1469598103934665603ull) {
  // h can be given to chain hashes: draw() passes the generator's own fingerprint, so that every
  // picture's hash depends on the program that draws it. Empty data returns h itself, in hex.
  for (unsigned char c : data) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // Sixteen hex digits and the closing null. The zero padding keeps the length fixed, and draw()
  // reads the text back into 64 bits.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// Runs a program with an argument vector (no shell); its exit status, or -1.
int runProgram(const std::vector<std::string>& args, bool quiet = false) {
  // The pointers lead into the strings of args, which outlive the call. The vector must hold at
  // least the program's name, and posix_spawn needs the closing null pointer.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the child's standard output and error to /dev/null, for calls that only ask whether a
  // tool is there.
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  // Looks the program up on PATH when its name has no slash, so "osmium" works as well as a full
  // path.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  // A program ended by a signal has no exit status and counts as -1, so callers need only compare
  // with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sums the built files for the closing line of the log. The build's own records under .pack are
// left out, being no part of what is served.
std::uintmax_t bytesUnder(const fs::path& dir) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec) && it->path().string().find("/.pack") == std::string::npos)
      total += it->file_size(ec);
  return total;
}

// Counts the rows of the map's tiles table. A file that does not open or has no such table counts
// as 0, because the number is only for the log.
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
  // SQLite wants the handle closed even when opening failed, hence outside the if; a null handle
  // does no harm.
  sqlite3_close(db);
  return n;
}

// Decimal megabytes, not 1024-based ones: 2500000 bytes give "2.5 MB".
std::string human(std::uintmax_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return buf;
}

// [SECTION] One build

// Changes when the way media are made changes, so that a rebuild makes them again.
constexpr int kMediaVersion = 2;
// The total shown in "[3/7]". It must equal the number of stage() calls in run(), so change both
// together.
constexpr int kStages = 7;

// One build of one pack, meant for a single run(): the stage counter, the problems and the sets of
// wanted files fill up as the stages go and are not reset. The stages share old_, what the last
// build recorded, and state_, what this one records. An item missing from state_ at the end is
// made again next time.
class Build {
 public:
  Build(const fs::path& dir, const fs::path& out, const Tools& tools, std::ostream& log)
      : dir_(dir), out_(out), tools_(tools), log_(log), problems_("province.toml") {}

  // Returns the exit code, 0 or 1. Errors in the manifest stop the build before any stage makes
  // something, whereas warnings are printed and the build goes on.
  int run() {
    const auto started = std::chrono::steady_clock::now();
    if (!prepareOut()) return 1;
    stage("check");
    auto manifest = loadManifest(dir_, problems_);
    std::optional<PinPlan> plan;
    // A manifest can come back without having been parsed; checks and pin planning are then
    // skipped and plan stays empty, which ends the build just below.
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
    if (const auto spares = laidOutSpares(*manifest, *plan); !spares.empty()) {
      log_ << "  pins " << numberRanges(spares)
           << ": markers for the sites the province's server approves (marker "
           << spareMarker(*manifest)->id << ")\n";
    }

    stage("voices");
    Voices voices;
    if (!speak(*manifest, *plan, voices)) return 1;
    done(std::to_string(voices.size()) + " talks, " + std::to_string(redone_) + " made again");

    stage("content");
    // Needs the finished voices. Its result then drives the next two stages: content.drawn lists
    // the pictures to draw and content.media the files to prepare.
    Content content = makeContent(*manifest, *plan, voices, tools_.frames, problems_);
    if (problems_.hasErrors()) {
      problems_.print(log_);
      return 1;
    }
    int changed = 0;
    // Paths must be built from out_ in the same way as prune() walks them, since the set compares
    // paths as written and not the files they lead to.
    std::set<fs::path> keep;
    for (const auto& [rel, text] : content.files) {
      keep.insert(out_ / "content" / rel);
      changed += writeIfChanged(out_ / "content" / rel, text);
    }
    // The clips that speak() copied into content/voices are not in content.files, so without this
    // line prune() would delete them.
    for (const auto& f : recordedClips_) keep.insert(f);
    prune(out_ / "content", keep);
    changed += writeIfChanged(out_ / "province.json", provinceSummary(*manifest, *plan));
    done(std::to_string(content.files.size()) + " files, " + std::to_string(changed) + " changed");

    stage("pictures");
    if (!draw(content)) return 1;
    stage("media");
    if (!media(*manifest, content)) return 1;
    stage("map");
    if (!map(*manifest, *plan)) {
      // The state is saved on this failure too, so that voices, pictures and media already made
      // are not made again once the map data is mended.
      saveState();
      return 1;
    }
    // Assets that no longer belong to the pack go, before the web site takes its copy.
    prune(out_ / "assets", assets_);
    stage("web");
    if (!web()) {
      saveState();
      return 1;
    }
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
  // Refuses an output folder that is the pack itself or that holds files but no .pack folder. This
  // guards other people's files, because prune() later deletes whatever the build does not know. A
  // new or empty folder is accepted and gets its .pack here.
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
    // Parsing without exceptions: a missing or damaged state file gives no object, old_ becomes
    // empty, and everything counts as changed.
    const auto state = Json::parse(readFile(out_ / ".pack" / "state.json"), nullptr, false);
    old_ = state.is_object() ? state : Json::object();
    // Starts empty instead of as a copy of old_, so that items which left the pack also leave the
    // state.
    state_ = Json::object();
    return true;
  }

  // Opens a stage's line in the log without ending it; done() completes that line. The count of
  // remade items and the clock start afresh here.
  void stage(const std::string& name) {
    ++stageNo_;
    stageName_ = name;
    redone_ = 0;
    stageStart_ = std::chrono::steady_clock::now();
    log_ << "[" << stageNo_ << "/" << kStages << "] " << name << " ..." << std::flush;
  }
  void done(const std::string& what) {
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stageStart_).count();
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", s);
    // Other lines have been printed since stage() began this one, so the stage's name is told
    // again before its result.
    if (interrupted_) log_ << "[" << stageNo_ << "/" << kStages << "] " << stageName_ << " ...";
    interrupted_ = false;
    log_ << " " << what << " (" << time << ")\n";
  }

  // The state of the last build for one item, and whether it still holds.
  bool unchanged(const std::string& group, const std::string& key, const std::string& hash) const {
    // The contains tests must come first: old_ is const here, and reading a missing key of a const
    // JSON object with [] is undefined. A record without a hash compares as empty text.
    return old_.contains(group) && old_[group].contains(key) &&
           old_[group][key].value("hash", "") == hash;
  }
  // Writes to state_ while unchanged() reads old_, so remembering an item early does not make it
  // look unchanged within the same build.
  void remember(const std::string& group, const std::string& key, Json value) {
    state_[group][key] = std::move(value);
  }

  // Deletes the files under dir that are not in keep; folders stay, even when emptied. The paths
  // are gathered first, because removing files during the walk could disturb the iterator.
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
        // The order of the two languages matters to silentVoice below, which needs the seconds
        // already stored for the English talk of the same number.
        const std::string lang = thai ? "th" : "en";
        const std::string key = voiceKey(ref.number, lang);
        const std::string name = "voice_guide_" + std::to_string(ref.number) + "_" + lang;
        const auto& sentences = thai ? ref.talk->th : ref.talk->en;
        const std::string clip = thai ? ref.talk->clipTh : ref.talk->clipEn;
        std::string text;
        // The line break after each sentence makes the division into sentences count in the hash,
        // not just the words.
        for (const auto& s : sentences) text += s + "\n";
        Voice voice;
        std::string error;
        if (!clip.empty()) {
          const fs::path src = dir_ / clip;
          // A WAV is played as it comes; an Ogg Vorbis or MP3 clip is decoded into one, the
          // kind every build of the app plays (the web app's sound library reads only WAV).
          const MediaKind kind = mediaKind(src);
          const std::string ext = ".wav";
          const fs::path asset = out_ / "assets" / (name + ext);
          const fs::path content = out_ / "content" / "voices" / (name + ext);
          // Covers the clip's bytes, the text and the talk's number, so a clip replaced under the
          // same name is noticed.
          const std::string hash = fingerprint(readFile(src) + text + std::to_string(ref.number));
          // Both copies must still exist, the one in assets and the one under content/voices; if
          // either is gone the clip is decoded and written anew.
          if (!reuse("voices", key, hash, {asset, content}, voice)) {
            Clip decoded;
            if (!decodeClip(src, decoded, error)) {
              log_ << "\nprovince.toml:" << (thai ? ref.talk->clipThLine : ref.talk->clipEnLine)
                   << ": " << clip << ": " << error << "\n";
              return false;
            }
            // Even a WAV that is copied unchanged has been decoded, since the voice's data is
            // taken from the samples.
            recordedVoice(decoded, voice);
            fs::create_directories(content.parent_path());
            if (kind != MediaKind::Wav) {
              writeWav(asset, decoded.samples, decoded.rate);
            } else {
              fs::copy_file(src, asset, fs::copy_options::overwrite_existing);
            }
            fs::copy_file(asset, content, fs::copy_options::overwrite_existing);
            ++redone_;
          }
          // Done for reused clips as well: a file that is not entered here is pruned from assets,
          // and one not in recordedClips_ from content.
          assets_.insert(asset);
          recordedClips_.push_back(content);
          keepVoice(key, hash, voice);
        } else if (!thai) {
          const fs::path asset = out_ / "assets" / (name + ".wav");
          // The fixed text stands for the way of speaking; changing it makes all the synthesised
          // English talks be spoken again.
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
          // A Thai talk without a clip gets no sound file and no entry in the state; it is worked
          // out afresh on each build from its sentences and the English length.
          voice = silentVoice(sentences, voices[voiceKey(ref.number, "en")].seconds, ref.number);
        }
        voices[key] = voice;
      }
    }
    return true;
  }

  bool reuse(const std::string& group, const std::string& key, const std::string& hash,
             const std::vector<fs::path>& files, Voice& voice) const {
    // Fills voice from the last build's record when the hash holds and all the files exist.
    // Otherwise voice is left untouched, ready for the caller to fill. The mouth entries are
    // appended, so voice must come in empty.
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

  // Stores what reuse() reads back; the field names and the [number, text] pairs of "mouth" must
  // stay the same in both.
  void keepVoice(const std::string& key, const std::string& hash, const Voice& voice) {
    Json mouth = Json::array();
    for (const auto& [t, s] : voice.mouth) mouth.push_back(Json::array({t, s}));
    remember(
        "voices", key,
        {{"hash", hash}, {"seconds", voice.seconds}, {"voiced", voice.voiced}, {"mouth", mouth}});
  }

  // Drawn pictures: only those whose description changed (or whose file went) are drawn again.
  bool draw(const Content& content) {
    // Hashing the program itself means that a newly built generator redraws every picture, with no
    // version number to raise by hand.
    const std::string generator = fingerprint(readFile(tools_.generator));
    Json todo = Json::object();
    for (const auto& [name, described] : content.drawn.items()) {
      Json entry = described;
      // A picture drawn from one of the pack's photos changes with the photo.
      const std::string photo = entry.value("photoSource", "");
      // Put into the entry before it is hashed, because the description holds only the photo's
      // path and would not change with its contents.
      if (!photo.empty()) entry["photoHash"] = fingerprint(readFile(dir_ / photo));
      const std::string hash = fingerprint(entry.dump(), std::stoull(generator, nullptr, 16));
      const std::string ext = entry.value("kind", "") == "panorama" ? ".jpg" : ".png";
      const fs::path file = out_ / "assets" / (name + ext);
      assets_.insert(file);
      // Recorded before the picture exists; if drawing then fails, the whole group is erased again
      // below.
      remember("drawn", name, {{"hash", hash}});
      if (unchanged("drawn", name, hash) && fs::exists(file)) continue;
      // Comes after hashing on purpose: it adds the path of the square copy to the entry, which
      // should not count as a change of the description.
      if (!photo.empty() && !squarePhoto(name, entry)) return false;
      todo[name] = entry;
    }
    // The click sound comes with the drawn pictures.
    assets_.insert(out_ / "assets" / "click.wav");
    // A file in the assets folder that is not a picture; entered here so that pruning leaves it.
    assets_.insert(out_ / "assets" / ".generated");
    // With no picture to draw the generator is not started, unless the click sound is missing;
    // then it runs with an empty list.
    if (!todo.empty() || !fs::exists(out_ / "assets" / "click.wav")) {
      const fs::path list = out_ / ".pack" / "draw.json";
      std::ofstream(list) << todo.dump(1) << "\n";
      if (tools_.generator.empty() ||
          runProgram({tools_.generator.string(), list.string(), (out_ / "assets").string()}) != 0) {
        log_ << "\ntourguide-pack: drawing the pictures failed (" << tools_.generator.string()
             << ")\n";
        // One run draws the whole list, so after a failure it is not known which pictures are
        // done. Dropping the group makes the next build draw them all.
        state_.erase("drawn");
        saveState();
        return false;
      }
    }
    done(std::to_string(content.drawn.size()) + " drawn, " + std::to_string(todo.size()) +
         " drawn again");
    return true;
  }

  // The pack's own pictures as the app shows them; the originals stay as they are.
  // The part of a photo a round picture shows (a stamp), square, for the drawing to use.
  bool squarePhoto(const std::string& name, Json& entry) {
    // Cuts a 520 by 520 square around the photo's focus, given as fractions of its sides with
    // [0.5, 0.5], the middle, when absent. The copy goes under .pack, where it is neither pruned
    // nor counted, and its path is handed to the generator in entry["photo"].
    const std::string photo = entry.value("photoSource", "");
    const Json focus = entry.value("focus", Json::array({0.5, 0.5}));
    Rgb picture;
    std::string error;
    const fs::path square = out_ / ".pack" / "photos" / (name + ".jpg");
    fs::create_directories(square.parent_path());
    if (!readPhoto(dir_ / photo, picture, error) ||
        !writeJpeg(
            framePhoto(picture, 520, 520, "crop", {focus[0].get<double>(), focus[1].get<double>()}),
            square, 90, error)) {
      log_ << "\n" << photo << ": " << error << "\n";
      return false;
    }
    entry["photo"] = square.string();
    return true;
  }

  // Prepares each listed file in the way its kind asks: panoramas, PNG stamps, and photos framed
  // as JPEG. It stops at the first failure, naming the manifest's line.
  bool media(const Manifest& m, const Content& content) {
    int redone = 0;
    for (const auto& job : content.media) {
      const fs::path src = m.dir / job.source;
      const fs::path asset = out_ / "assets" / job.file;
      assets_.insert(asset);
      // Everything that shapes the result belongs in this hash. A new setting of a media job must
      // be added, or files made with the old value would be kept.
      const std::string hash =
          fingerprint(readFile(src) + job.fit + std::to_string(job.focus[0]) + "," +
                      std::to_string(job.focus[1]) + std::to_string(job.width) + "x" +
                      std::to_string(job.height) + " " + std::to_string(kMediaVersion));
      remember("media", job.asset, {{"hash", hash}});
      if (unchanged("media", job.asset, hash) && fs::exists(asset)) continue;
      ++redone;
      std::string error, what;
      bool ok = true;
      if (job.kind == MediaJob::Kind::Panorama) {
        ok = preparePanorama(src, asset, what, error);
      } else if (job.kind == MediaJob::Kind::Stamp && mediaKind(src) == MediaKind::Png) {
        // A PNG stamp keeps its format instead of passing through the JPEG path. The limit is
        // twice the frame's width, so 200 gives 400.
        ok = shrinkPng(src, asset, 2 * job.width, error);
      } else {
        // A photo or a stamp's JPEG: upright, in its frame's shape, at the frame's size times
        // the pixels the photo has for it.
        Rgb photo;
        ok = readPhoto(src, photo, error);
        if (ok) {
          // One factor for both sides keeps the frame's shape: a 400 by 300 frame with k = 1.5
          // gives 600 by 450.
          const double k = photoScale(photo.width, photo.height, job.width, job.height, job.fit);
          const int w = static_cast<int>(std::lround(job.width * k));
          const int h = static_cast<int>(std::lround(job.height * k));
          ok = writeJpeg(framePhoto(photo, w, h, job.fit, job.focus), asset, 90, error);
        }
      }
      if (!ok) {
        log_ << "\nprovince.toml:" << job.line << ": " << job.path << ": " << job.source.string()
             << ": " << error << "\n";
        // Only the failed file loses its record. Those before it are saved and will be reused when
        // the build is run again.
        state_["media"].erase(job.asset);
        saveState();
        return false;
      }
      if (!what.empty()) {
        // The first note must end the stage's open line; later ones already start on a fresh line.
        // Setting interrupted_ also makes done() repeat the stage's name.
        log_ << (interrupted_ ? "" : "\n") << "  " << job.path << ": " << what << "\n";
        interrupted_ = true;
      }
    }
    done(std::to_string(content.media.size()) + " files, " + std::to_string(redone) +
         " made again");
    return true;
  }

  // A map that cannot be drawn for want of a tool is skipped (the app shows its grid); map data
  // the drawing refuses fails the build, since it is the officer's to mend.
  bool map(const Manifest& m, const PinPlan& plan) {
    const fs::path dir = out_ / "map";
    // Returning true lets the build go on without a map. The skips in this stage record nothing,
    // so a later build tries again, for instance after the tool has been installed.
    if (m.mapSource.empty() || tools_.mapScript.empty()) {
      done("skipped: no map source; the app's map shows its grid");
      return true;
    }
    const fs::path source = m.dir / m.mapSource;
    char area[128];
    std::snprintf(area, sizeof area, "%.7f,%.7f,%.7f,%.7f", m.mapArea.west, m.mapArea.south,
                  m.mapArea.east, m.mapArea.north);
    std::vector<std::string> args{tools_.python,   tools_.mapScript.string(),
                                  source.string(), dir.string(),
                                  "--area",        area,
                                  "--name",        m.name.en,
                                  "--attribution", m.attribution};
    // The highest zooms are drawn around the pins only.
    for (const Site* s : plan.pins)
      if (s) args.insert(args.end(), {"--site", s->latitude->text + "," + s->longitude->text});
    std::string job;
    // The null character marks where each argument ends: without it {"ab", "c"} and {"a", "bc"}
    // would hash alike.
    for (const auto& a : args) job += a + '\0';
    const std::string hash = fingerprint(readFile(source) + readFile(tools_.mapScript) + job);
    if (unchanged("map", "pack", hash) && fs::exists(dir / "province.mbtiles") &&
        fs::exists(dir / "province_labels.json")) {
      remember("map", "pack", {{"hash", hash}});
      done("unchanged");
      return true;
    }
    // The tools are tested only once there is a map to draw, so an unchanged map needs neither
    // Python's mapnik nor osmium.
    if (runProgram({tools_.python, "-c", "import mapnik"}, true) != 0) {
      done("skipped: no Python with mapnik (install python3-mapnik); the app's map shows its grid");
      return true;
    }
    if (mapDataKind(source) == MapData::Osm && runProgram({"osmium", "--version"}, true) != 0) {
      done(
          "skipped: reading OpenStreetMap data needs osmium (install osmium-tool); the app's map "
          "shows its grid");
      return true;
    }
    fs::create_directories(dir);
    // The drawing prints its own lines; the stage's line is told again after them.
    log_ << "\n" << std::flush;
    interrupted_ = true;
    if (runProgram(args) != 0) {
      log_ << "province.toml:" << m.mapSourceLine << ": province.map_source: " << m.mapSource
           << ": the map could not be drawn (see above)\n";
      return false;
    }
    remember("map", "pack", {{"hash", hash}});
    done("drawn");
    return true;
  }

  // The web site: the web app with this province beside it, for the province's server to
  // serve. Laid out again when the app or any file of the pack changed.
  bool web() {
    // This one file tells whether a web app has been built; without it the stage is skipped, not
    // failed.
    const fs::path app = tools_.webApp / "tourguide-web.js";
    std::error_code ec;
    if (tools_.webScript.empty() || tools_.webApp.empty() || !fs::is_regular_file(app, ec)) {
      // A site laid out before would no longer match the pack.
      if (fs::exists(out_ / "web" / ".tourguide-web", ec)) fs::remove_all(out_ / "web", ec);
      fs::create_directories(out_ / "web", ec);
      done(
          "skipped: no web app built (cmake --preset web-app && cmake --build --preset "
          "web-app, or give --web-app DIR); the server serves no web app");
      return true;
    }
    std::string inputs = readFile(tools_.webScript);
    for (const char* f : {"tourguide-web.js", "tourguide-web.wasm", "tourguide-web.data"})
      inputs += readFile(tools_.webApp / f);
    // For the pack's files the path, size and time stand in for the contents, which spares reading
    // every picture and the map again. This is why it pays to leave unchanged files unwritten, and
    // why this stage must come after pruning.
    for (const char* part : {"content", "assets", "map"})
      for (auto it = fs::recursive_directory_iterator(out_ / part, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
          inputs += it->path().string() + "\n" + std::to_string(it->file_size(ec)) + "\n" +
                    std::to_string(it->last_write_time(ec).time_since_epoch().count()) + "\n";
    inputs += readFile(out_ / "province.json");
    const std::string hash = fingerprint(inputs);
    if (unchanged("web", "site", hash) && fs::exists(out_ / "web" / "index.html")) {
      remember("web", "site", {{"hash", hash}});
      done("unchanged");
      return true;
    }
    log_ << "\n" << std::flush;
    interrupted_ = true;
    // The script reads the finished province from the output folder itself, so content, assets,
    // map and province.json must all be in place by now.
    if (runProgram({tools_.python, tools_.webScript.string(), "site", "--app-dir",
                    tools_.webApp.string(), "--province", out_.string(), "--out",
                    (out_ / "web").string()}) != 0) {
      log_ << "tourguide-pack: laying out the web site failed (see above)\n";
      return false;
    }
    remember("web", "site", {{"hash", hash}});
    done("laid out");
    return true;
  }

  fs::path dir_, out_;
  Tools tools_;
  // A reference: the stream must outlive the build.
  std::ostream& log_;
  Problems problems_;
  Json old_, state_;
  // The files that belong in the assets folder, made now or reused. The voices, pictures and media
  // stages must each enter theirs before run() prunes the folder.
  std::set<fs::path> assets_;
  std::vector<fs::path> recordedClips_;
  int stageNo_ = 0;
  int redone_ = 0;
  bool interrupted_ = false;  // another program wrote lines since the stage's line began
  std::string stageName_;
  std::chrono::steady_clock::time_point stageStart_;
};

}  // namespace

// Finds the helpers from the place of the running program, trying an installed layout before the
// source or build tree. What is not found stays an empty path; the map and web stages then skip
// their work, while drawing pictures fails.
Tools findTools(const fs::path& exe) {
  Tools t;
  const fs::path bin = exe.parent_path();
  // Returns the first candidate that exists, with its ".." parts folded away, so the order of each
  // list is the order of preference.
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
  t.webScript = first({bin / ".." / "share" / "tourguide" / "pack" / "web_site" / "lay_out.py",
                       fs::path(TG_PACK_SOURCE_DIR) / ".." / "web_site" / "lay_out.py"});
  // The web app a package installs, or the source tree's web-app build.
  t.webApp = first({bin / ".." / "share" / "tourguide" / "web-app",
                    fs::path(TG_PACK_SOURCE_DIR) / ".." / ".." / "build" / "web-app" / "app"});
  return t;
}

// Runs the same checks as a build's first stage but writes no files. Returns 1 if there are
// errors; warnings alone give 0.
int checkPack(const fs::path& dir, std::ostream& out) {
  Problems problems("province.toml");
  auto manifest = loadManifest(dir, problems);
  if (manifest && manifest->parsed) {
    checkManifest(*manifest, problems);
    // The plan itself is not wanted here, only the problems found while making it.
    planPins(*manifest, problems);
  }
  problems.print(out);
  int errors = 0, warnings = 0;
  // The conditional picks one of the two counters, and the ++ raises the one picked.
  for (const auto& p : problems.list()) (p.warning ? warnings : errors)++;
  out << (dir / "province.toml").string() << ": " << errors << " errors, " << warnings
      << " warnings\n";
  return errors ? 1 : 0;
}

// Makes a fresh Build for each call, so nothing carries over between builds but the state file in
// the output folder.
int buildPack(const fs::path& dir, const fs::path& out, const Tools& tools, std::ostream& log) {
  return Build(dir, out, tools, log).run();
}

}  // namespace tg::pack
