#include "app/window_main.h"

#include <SDL2/SDL_image.h>

#include <cctype>
#include <iostream>
#include <set>

#include "app/content_cross_check.h"
#include "app/normal_exit.h"
#include "app/window_backend.h"
#include "engine/scene_loader.h"
#include "platform/ui.h"
#include "shell/scene_names.h"

namespace tg::app {

namespace {

// The headless screen's pixels: a script sees the same screen in the window.
constexpr int kScriptScreenWidth = 1080;
constexpr int kScriptScreenHeight = 1920;

}  // namespace

std::filesystem::path assetsDirFor(const Options& options) {
  return options.assetsDir;
}

int runWindow(const Options& options, RunnerConfig config, std::ostream& out, std::ostream& err) {
  const bool scripted = !options.script.empty();
  render::WindowConfig wc;
  wc.width = options.windowWidth;
  wc.height = options.windowHeight;
  if (scripted) {
    wc.screenWidth = kScriptScreenWidth;
    wc.screenHeight = kScriptScreenHeight;
  }
  wc.assetsDir = assetsDirFor(options);
  wc.fontFile = options.font;
  std::string problem;
  auto window = render::Window::open(wc, problem);
  if (!window) {
    err << "tourguide: cannot open a window (" << problem
        << ").\nWithout a display, run it headless: tourguide --headless --script FILE\n";
    return 2;
  }
  WindowBackend backend(*window, scripted, config.session.gyroscope, config.session.platform);
  config.session.backend = &backend;
  if (scripted) {
    SDL_GL_SetSwapInterval(0);
    return runScript(options.script, config, out, err);
  }

  detail::TypeLibrary types;
  registerAllTypes(types);
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  log.listener = [&err](std::string_view l) { err << "log: " << l << "\n"; };
  std::vector<std::string> errors;
  auto session = Session::launch(config.session, types, log, trace, errors);
  if (!session) {
    for (const auto& e : errors) err << e << "\n";
    return 2;
  }
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 last = SDL_GetPerformanceCounter();
  const Application& app = session->engine().context().app;
  // Closing the window and the back key on the first screen are both a normal exit.
  while (window->pumpEvents(true) && !app.quitRequested()) {
    const Uint64 now = SDL_GetPerformanceCounter();
    // A stall (a dragged window, a debugger) counts as one long frame, not a jump in time.
    const double dt = std::min(static_cast<double>(now - last) / frequency, 0.25);
    last = now;
    session->frame(dt);
    const int fps = session->engine().context().app.targetFrameRate();
    const double budget = 1.0 / (fps > 0 ? fps : 60);
    // The rest of the frame's time is waited out in short steps that look for a close, so
    // closing the window never waits for the next frame.
    const Uint64 next = now + static_cast<Uint64>(budget * frequency);
    for (Uint64 t = SDL_GetPerformanceCounter(); t < next; t = SDL_GetPerformanceCounter()) {
      SDL_PumpEvents();
      if (SDL_HasEvent(SDL_QUIT)) break;
      SDL_Delay(std::min<Uint32>(4, static_cast<Uint32>((next - t) * 1000 / frequency) + 1));
    }
  }
  finishNormalExit(*session, out, err);
  return 0;
}

namespace {

bool namesPicture(std::string_view field) {
  std::string lower(field);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("sprite") != std::string::npos;
}

bool namesText(std::string_view field) {
  return field == "text" || field.find("Text") != std::string_view::npos;
}

void strings(const FieldValue& v, std::vector<std::string>& out) {
  if (auto* s = std::get_if<std::string>(&v.v)) out.push_back(*s);
  if (auto* l = std::get_if<FieldList>(&v.v))
    for (const auto& e : *l) strings(e, out);
}

}  // namespace

int checkContent(const Options& options, const SessionConfig& session, std::ostream& out) {
  std::vector<std::string> problems;
  const auto assets = assetsDirFor(options);
  detail::TypeLibrary types;
  registerAllTypes(types);
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  SessionConfig config = session;
  config.backend = nullptr;
  // A scratch store: checking never touches the visitor's preferences.
  char tmpl[] = "/tmp/tourguide-check-XXXXXX";
  if (!mkdtemp(tmpl)) {
    out << "cannot create a scratch directory\n";
    return 2;
  }
  config.dataDir = tmpl;
  config.settings.clear();
  // A runtime that is never launched: scenes are built only to be inspected, so a broken
  // start scene does not hide the problems of the others.
  std::string listProblem;
  auto scenes = detail::SceneCatalogue::read(config.contentDir, listProblem);
  if (!scenes) problems.push_back(listProblem);
  // The launch starts with scene 0; a list without it cannot start at all.
  if (scenes && !scenes->byIndex(0))
    problems.push_back(
        (config.contentDir / "scenes" / "scenes.json").string() +
        ": the scene list has no scene 0 (\"build\" is empty), so the app cannot start");
  for (const std::string_view name : scene::kChosenByCode)
    if (scenes && !scenes->byName(name))
      problems.push_back("scenes/scenes.json: no scene named " + std::string(name) +
                         ", which the app goes to");
  auto store = PreferenceStore::open(config.dataDir, [&log](std::string_view l) { log.write(l); });
  detail::HeadlessScreen screen(trace);
  detail::HeadlessApplication app(trace, config.platform);
  detail::HeadlessHeadset headset(trace);
  detail::HeadlessAudio audio(trace);
  std::vector<std::string> catalogueErrors;
  const auto catalogue = detail::SpriteCatalogue::read(config.contentDir, catalogueErrors);
  for (const auto& e : catalogueErrors) problems.push_back(e);
  std::unique_ptr<detail::Engine> engine;
  if (scenes)
    engine = std::make_unique<detail::Engine>(
        detail::BackendServices{*store, log, trace, screen, app, headset, audio}, types,
        std::move(*scenes));

  if (TTF_Init() != 0) problems.push_back(std::string("fonts: ") + TTF_GetError());
  const auto fontFile = render::findThaiFont(options.font);
  if (fontFile.empty()) problems.push_back("no Thai-capable font found (fonts-thai-tlwg)");
  auto fontSet = std::make_unique<render::FontSet>(fontFile);
  render::FontSet& fonts = *fontSet;
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);

  std::error_code ec;
  ContentCrossCheck cross(config.contentDir, assets);
  std::set<std::string> pictures;
  std::set<std::string> checkedTexts;
  auto checkText = [&](const std::string& where, const std::string& t) {
    if (fontFile.empty() || !checkedTexts.insert(t).second) return;
    for (char32_t c : fonts.missingGlyphs(t)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      problems.push_back(where + ": the font has no glyph for " + code + " in \"" + t + "\"");
    }
  };
  if (engine) {
    auto& world = engine->world();
    for (const auto& entry : engine->catalogue().entries()) {
      const std::size_t before = world.roots().size();
      world.setLive(false);
      std::vector<std::string> sceneErrors;
      detail::buildScene(world, types, entry.file, {}, sceneErrors);
      for (const auto& e : sceneErrors) problems.push_back(e);
      auto nodes = world.takeRoots(before);
      auto visit = [&](auto&& self, const detail::Node* n, const std::string& path) -> void {
        for (Component* c : n->components) {
          const std::string where =
              entry.file.filename().string() + ": " + path + ": " + std::string(c->type().name);
          cross.collect(where, *c);
          for (const auto& f : c->type().fields) {
            const bool picture = namesPicture(f.name);
            const bool text = namesText(f.name);
            if (!picture && !text) continue;
            std::vector<std::string> values;
            strings(f.get(*c), values);
            for (const auto& v : values) {
              if (v.empty()) continue;
              if (picture && pictures.insert(v).second) {
                const bool found = std::filesystem::exists(assets / (v + ".png"), ec) ||
                                   std::filesystem::exists(assets / (v + ".jpg"), ec);
                if (!found)
                  problems.push_back(where + "." + f.name + ": missing picture " + v + " in " +
                                     assets.string());
                if (!catalogue.spriteSize(v))
                  problems.push_back(where + "." + f.name + ": picture " + v +
                                     " is not declared in sprites/catalogue.json");
              }
              if (text) checkText(where + "." + f.name, v);
            }
          }
        }
        for (const detail::Node* k : n->children) self(self, k, path + "/" + k->name);
      };
      for (const detail::Node* r : nodes) visit(visit, r, r->name);
      world.discard(nodes);
    }
  }
  cross.report(problems);
  // Every declared picture must have been generated and must decode.
  for (const auto& [name, size] : catalogue.sizes()) {
    auto file = assets / (name + ".png");
    if (!std::filesystem::exists(file, ec)) file = assets / (name + ".jpg");
    if (!std::filesystem::exists(file, ec)) {
      problems.push_back("sprites/catalogue.json: " + name + ": no generated picture in " +
                         assets.string() + " (run the build)");
      continue;
    }
    SDL_Surface* pic = IMG_Load(file.c_str());
    if (!pic) problems.push_back(file.string() + ": broken picture: " + IMG_GetError());
    SDL_FreeSurface(pic);
  }
  engine.reset();
  store.reset();
  std::filesystem::remove_all(tmpl, ec);
  for (const auto& p : problems) out << p << "\n";
  out << (problems.empty() ? "content: no problems\n"
                           : "content: " + std::to_string(problems.size()) + " problems\n");
  fontSet.reset();
  TTF_Quit();
  return problems.empty() ? 0 : 1;
}

}  // namespace tg::app
