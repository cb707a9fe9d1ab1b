#pragma once
// `tourguide-pack check` and `build`: a pack folder into the layout the app and the province's
// server read.
//
//   OUT/content/     scenes, sprites/catalogue.json, timelines, location/*.txt, voices/
//   OUT/assets/      pictures, panoramas, sounds
//   OUT/map/         province.mbtiles (the base map), province_labels.json (its names)
//   OUT/web/         the web site: the web app with the province (when the web app is built)
//   OUT/province.json
//
// A rebuild redoes only what changed: each stage compares content hashes with those of the
// last build, kept in OUT/.pack/state.json.

#include <filesystem>
#include <ostream>
#include <string>

namespace tg::pack {

struct Tools {
  std::filesystem::path frames;     // the scenes' frames
  std::filesystem::path generator;  // tg_asset_generator
  std::filesystem::path mapScript;  // build_pack.py (empty: no map)
  std::filesystem::path webScript;  // lay_out.py (empty: no web site)
  std::filesystem::path webApp;     // the web-app build's tourguide-web.{js,wasm,data}
  std::string python = "python3";
};

// Finds the tools beside the running executable (installed or build tree).
Tools findTools(const std::filesystem::path& exe);

// Prints every problem; 0 when there is no error (warnings allowed), 1 otherwise.
int checkPack(const std::filesystem::path& dir, std::ostream& out);

// Builds DIR into OUT with a progress line per stage and a summary; 0 on success.
int buildPack(const std::filesystem::path& dir, const std::filesystem::path& out,
              const Tools& tools, std::ostream& log);

}  // namespace tg::pack
