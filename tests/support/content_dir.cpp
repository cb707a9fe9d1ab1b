/*
 * Assembles the scene list as JSON text by hand and passes it, like each scene document, to
 * write() under scenes/.
 */
#include "content_dir.h"

namespace tg::testsupport {

namespace {
// Scene names and files of tests are plain words; quoting covers the rest.
std::string jsonText(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
}  // namespace

void ContentDir::sceneList(const std::vector<SceneEntry>& build, std::string_view named) const {
  std::string list = "{\"build\": [";
  for (std::size_t i = 0; i < build.size(); ++i) {
    list += (i ? ", " : "") + std::string("{\"name\": ") + jsonText(build[i].name) +
            ", \"file\": " + jsonText(build[i].file) + "}";
  }
  list += "]";
  // `named` goes in unquoted, so it must already be valid JSON; when it is empty the key is left
  // out altogether, not written as an empty table.
  if (!named.empty()) list += ", \"named\": " + std::string(named);
  write("scenes/scenes.json", list + "}");
}

void ContentDir::scene(std::string_view file, std::string_view json) const {
  write(std::filesystem::path("scenes") / file, json);
}

}  // namespace tg::testsupport
