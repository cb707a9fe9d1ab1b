/*
 * Findings collect as lines in one Problems list, and checkContent() turns that list into the
 * printed report and the exit code. It sets up an engine on in-memory and headless back ends, then
 * checkScenes() builds the scenes one after another and shows each component to two helpers.
 * FieldCheck judges the component's strings on the spot, while ContentCrossCheck only gathers
 * until its report() is called after the last scene. The catalogue's pictures are decoded last.
 * Teardown order matters: the engine goes before the store it was given, and the fonts go before
 * SDL_ttf shuts down.
 */
#include "app/content_check.h"

#include <SDL2/SDL_image.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/content_cross_check.h"
#include "engine/scene_loader.h"
#include "platform/ui.h"
#include "render/text_layout.h"
#include "shell/scene_names.h"

namespace tg::app {

namespace {

namespace fs = std::filesystem;
using Problems = std::vector<std::string>;

// Matches in any letter case, so "iconSprite" and "sprites" both count. The cast to unsigned char
// is needed because std::tolower is undefined for negative char values.
bool namesPicture(std::string_view field) {
  std::string lower(field);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("sprite") != std::string::npos;
}

// Case matters here: "text" and "titleText" match, "context" does not.
bool namesText(std::string_view field) {
  return field == "text" || field.find("Text") != std::string_view::npos;
}

// Flattens nested lists depth first, keeping their order. Values that are neither strings nor
// lists add nothing.
void strings(const FieldValue& v, std::vector<std::string>& out) {
  if (auto* s = std::get_if<std::string>(&v.v)) out.push_back(*s);
  if (auto* l = std::get_if<FieldList>(&v.v))
    for (const auto& e : *l) strings(e, out);
}

// The scene list itself: the app starts with scene 0 and goes by name to the scenes the code
// chooses.
void checkSceneList(const fs::path& contentDir, const detail::SceneCatalogue* scenes,
                    Problems& problems) {
  // Null means the list could not be read, which the caller has already reported.
  if (scenes == nullptr) return;
  if (!scenes->byIndex(0))
    problems.push_back(
        (contentDir / "scenes" / "scenes.json").string() +
        ": the scene list has no scene 0 (\"build\" is empty), so the app cannot start");
  for (const std::string_view name : scene::kChosenByCode)
    if (!scenes->byName(name))
      problems.push_back("scenes/scenes.json: no scene named " + std::string(name) +
                         ", which the app goes to");
}

// What the scenes' fields name: pictures that must be generated and declared, texts the font
// must be able to draw. Each picture and text is checked once, where it is first named.
class FieldCheck {
 public:
  // Keeps references to the catalogue and the problem list, so both must outlive this object. A
  // null fonts turns the text checks off.
  FieldCheck(fs::path assets, const detail::SpriteCatalogue& catalogue, render::FontSet* fonts,
             Problems& problems)
      : assets_(std::move(assets)), catalogue_(catalogue), fonts_(fonts), problems_(problems) {}

  // where: "FILE: OBJECT/PATH: Type".
  void component(const std::string& where, Component& c) {
    // One field can be both: "spriteText" is checked as a picture and as a text.
    for (const auto& f : c.type().fields) {
      const bool picture = namesPicture(f.name);
      const bool text = namesText(f.name);
      if (!picture && !text) continue;
      std::vector<std::string> values;
      strings(f.get(c), values);
      for (const auto& v : values) {
        // An empty string is an unset slot; without this test it would be looked up as a file
        // called ".png".
        if (v.empty()) continue;
        if (picture) this->picture(where + "." + f.name, v);
        if (text) this->text(where + "." + f.name, v);
      }
    }
  }

 private:
  void picture(const std::string& where, const std::string& name) {
    if (!pictures_.insert(name).second) return;
    // The error_code overload keeps exists() from throwing; a path that cannot be examined counts
    // as missing.
    std::error_code ec;
    const bool found =
        fs::exists(assets_ / (name + ".png"), ec) || fs::exists(assets_ / (name + ".jpg"), ec);
    if (!found)
      problems_.push_back(where + ": missing picture " + name + " in " + assets_.string());
    // Independent of the file test, so one picture can yield two problems.
    if (!catalogue_.spriteSize(name))
      problems_.push_back(where + ": picture " + name +
                          " is not declared in sprites/catalogue.json");
  }

  void text(const std::string& where, const std::string& t) {
    if (fonts_ == nullptr || !texts_.insert(t).second) return;
    for (char32_t c : fonts_->missingGlyphs(t)) {
      char code[16];
      // Pads to at least four hex digits: 0xE01 gives "U+0E01", 0x1F600 gives "U+1F600".
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      problems_.push_back(where + ": the font has no glyph for " + code + " in \"" + t + "\"");
    }
  }

  fs::path assets_;
  const detail::SpriteCatalogue& catalogue_;
  render::FontSet* fonts_;
  Problems& problems_;
  std::set<std::string> pictures_;
  std::set<std::string> texts_;
};

// Builds every scene of the engine's list into its world without starting it (so a broken
// start scene does not hide the problems of the others) and hands each component to the checks.
void checkScenes(detail::Engine& engine, const detail::TypeLibrary& types, FieldCheck& fields,
                 ContentCrossCheck& cross, Problems& problems) {
  auto& world = engine.world();
  for (const auto& entry : engine.catalogue().entries()) {
    // Marks where this scene's roots begin, so that only they are taken out again below.
    const std::size_t before = world.roots().size();
    world.setLive(false);
    std::vector<std::string> sceneErrors;
    detail::buildScene(world, types, entry.file, {}, sceneErrors);
    // Build errors do not end the inspection: whatever was built is still visited.
    for (const auto& e : sceneErrors) problems.push_back(e);
    auto nodes = world.takeRoots(before);
    // A lambda cannot name itself, so it is passed in as self. The path grows on the way down:
    // "Canvas", then "Canvas/Title".
    auto visit = [&](auto&& self, const detail::Node* n, const std::string& path) -> void {
      for (Component* c : n->components) {
        const std::string where =
            entry.file.filename().string() + ": " + path + ": " + std::string(c->type().name);
        cross.collect(where, *c);
        fields.component(where, *c);
      }
      for (const detail::Node* k : n->children) self(self, k, path + "/" + k->name);
    };
    for (const detail::Node* r : nodes) visit(visit, r, r->name);
    // Safe for the later report, since collect() copies the strings it needs and keeps no pointer
    // into these nodes.
    world.discard(nodes);
  }
}

// Every declared picture must have been generated and must decode.
void checkDeclaredPictures(const detail::SpriteCatalogue& catalogue, const fs::path& assets,
                           Problems& problems) {
  std::error_code ec;
  for (const auto& [name, size] : catalogue.sizes()) {
    auto file = assets / (name + ".png");
    if (!fs::exists(file, ec)) file = assets / (name + ".jpg");
    if (!fs::exists(file, ec)) {
      problems.push_back("sprites/catalogue.json: " + name + ": no generated picture in " +
                         assets.string() + " (run the build)");
      // Goes on to the next name, so a missing file is not reported a second time as broken.
      continue;
    }
    SDL_Surface* pic = IMG_Load(file.c_str());
    if (!pic) problems.push_back(file.string() + ": broken picture: " + IMG_GetError());
    // SDL_FreeSurface() ignores null, so a failed load needs no branch of its own.
    SDL_FreeSurface(pic);
  }
}

}  // namespace

int checkContent(const Options& options, const SessionConfig& session, std::ostream& out) {
  Problems problems;
  const fs::path& assets = options.assetsDir;
  const fs::path& contentDir = session.contentDir;
  detail::TypeLibrary types;
  registerAllTypes(types);
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  // A scratch store: checking never touches the visitor's preferences.
  char tmpl[] = "/tmp/tourguide-check-XXXXXX";
  // mkdtemp() writes the final name over the Xs, hence the writable array. The same array later
  // names the directory to remove.
  if (!mkdtemp(tmpl)) {
    out << "cannot create a scratch directory\n";
    // Sets a check that could not run apart from 1, which means problems were found.
    return 2;
  }
  std::string listProblem;
  auto scenes = detail::SceneCatalogue::read(contentDir, listProblem);
  if (!scenes) problems.push_back(listProblem);
  // Has to come before the list is moved into the engine below.
  checkSceneList(contentDir, scenes ? &*scenes : nullptr, problems);
  auto store = PreferenceStore::open(tmpl, [&log](std::string_view l) { log.write(l); });
  detail::HeadlessScreen screen(trace);
  detail::HeadlessApplication app(trace, session.platform);
  detail::HeadlessHeadset headset(trace);
  detail::HeadlessAudio audio(trace);
  std::vector<std::string> catalogueErrors;
  const auto catalogue = detail::SpriteCatalogue::read(contentDir, catalogueErrors);
  for (const auto& e : catalogueErrors) problems.push_back(e);
  // A runtime that is never launched: scenes are built only to be inspected.
  std::unique_ptr<detail::Engine> engine;
  if (scenes)
    engine = std::make_unique<detail::Engine>(
        detail::BackendServices{*store, log, trace, screen, app, headset, audio}, types,
        std::move(*scenes));

  if (TTF_Init() != 0) problems.push_back(std::string("fonts: ") + TTF_GetError());
  const auto fontFile = render::findThaiFont(options.font);
  if (fontFile.empty()) problems.push_back("no Thai-capable font found (fonts-thai-tlwg)");
  auto fonts = std::make_unique<render::FontSet>(fontFile);
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);

  ContentCrossCheck cross(contentDir, assets);
  // Without a font file the texts go unchecked, so the run reports one missing font and not every
  // text.
  FieldCheck fields(assets, catalogue, fontFile.empty() ? nullptr : fonts.get(), problems);
  // An unreadable scene list leaves no engine; the picture checks still run, and the problem noted
  // earlier makes the result 1.
  if (engine) checkScenes(*engine, types, fields, cross, problems);
  cross.report(problems);
  checkDeclaredPictures(catalogue, assets, problems);

  // The engine holds the store's services, and the store must be closed before its directory is
  // deleted.
  engine.reset();
  store.reset();
  std::error_code ec;
  fs::remove_all(tmpl, ec);
  for (const auto& p : problems) out << p << "\n";
  out << (problems.empty() ? "content: no problems\n"
                           : "content: " + std::to_string(problems.size()) + " problems\n");
  // A TTF font must not be closed after TTF_Quit().
  fonts.reset();
  TTF_Quit();
  return problems.empty() ? 0 : 1;
}

}  // namespace tg::app
