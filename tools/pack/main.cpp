// tourguide-pack: checks a province pack and builds it into what the tour guide shows.

#include <filesystem>
#include <iostream>
#include <string_view>

#include "tools/pack/build.h"

namespace {

// Goes to standard output when asked for, and to standard error after a command line that main
// does not accept. The argument counts tested in main must agree with the usage lines here.
const char* kHelp =
    "usage: tourguide-pack check DIR\n"
    "       tourguide-pack build DIR --out OUT [--web-app DIR]\n"
    "\n"
    "A province pack is a folder with a province.toml and the photos, panoramas and voice\n"
    "clips it names. The file says, in Thai and English, what the province is called, which\n"
    "sites it has (where they are, their pages of text, photos, 360 panoramas and the guide's\n"
    "talk), the stamps of the passport and the addresses of the collection server.\n"
    "\n"
    "  check DIR        reads DIR/province.toml and lists every problem with its line, for\n"
    "                   example: province.toml:42: sites.moon_cave.photos[2]: file not found:\n"
    "                   halls/02.jpg. Warnings (a site without a photo, a talk without a\n"
    "                   recorded Thai clip) do not fail. Exit status 1 when there are errors.\n"
    "  build DIR --out OUT\n"
    "                   checks, then builds the pack into OUT: the app's content, the pictures,\n"
    "                   sounds and map, the web site, and province.json. It prints a line per\n"
    "                   stage, the pin numbers it chose for the sites, and a summary. Building\n"
    "                   again into the same OUT redoes only what changed.\n"
    "  --web-app DIR    the web app's build (tourguide-web.js, .wasm, .data) for OUT/web;\n"
    "                   by default the installed one or the source tree's build/web-app/app.\n"
    "\n"
    "Then run the app on it:  tourguide --province OUT\n"
    "The README's sections \"Your own province\" and \"Add a site\" walk through it.\n";

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // With no argument the command is empty, matches none of the tests below and ends in the usage
  // text with status 2.
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kHelp;
    return 0;
  }
  if (command == "check" && argc == 3) return tg::pack::checkPack(argv[2], std::cout);
  // Options are read by position: build DIR --out OUT makes argc 5, and --web-app DIR after it
  // makes 7. Another order, or a count of 6, prints the usage text.
  if (command == "build" && (argc == 5 || argc == 7) && std::string_view(argv[3]) == "--out" &&
      (argc == 5 || std::string_view(argv[5]) == "--web-app")) {
    std::error_code ec;
    // On Linux this link names the running executable even when it was started through PATH, where
    // argv[0] may be a bare name. The error_code forms report failure without throwing, so argv[0]
    // can serve as the fallback.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) self = fs::absolute(argv[0], ec);
    auto tools = tg::pack::findTools(self);
    // Set after findTools, so that the folder on the command line replaces whatever findTools put
    // there.
    if (argc == 7) tools.webApp = argv[6];
    return tg::pack::buildPack(argv[2], argv[4], tools, std::cout);
  }
  std::cerr << kHelp;
  return 2;
}
