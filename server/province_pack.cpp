/*
 * Reads a built province pack's province.json into a ProvincePack and checks it on the way.
 * readProvincePack gathers every problem it can find instead of stopping at the first, and returns
 * a pack only when it added none. Point lists are read before spare pins, which may name only
 * lists already accepted. The list files themselves are not opened here but later, through
 * readPackList. newPinNumbers then tells which pin numbers a new site in a list may take.
 */
#include "province_pack.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tg::server {

namespace {

// False means the file could not be opened. An empty file succeeds with an empty text, which the
// JSON parse then turns down.
bool readFile(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// Compares character ranges directly, so the locale has no say in what counts as a letter.
bool plainListName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-'))
      return false;
  }
  return true;
}

// The numbers of an older pack's map scene that have a shown pin template (marker 13's is
// laid out but never shown); nothing when the scene cannot be read.
std::optional<std::vector<std::int64_t>> sceneTemplates(const std::filesystem::path& root) {
  std::string text;
  if (!readFile(root / "content" / "scenes" / "map.json", text)) return std::nullopt;
  // With exceptions turned off, bad JSON gives a discarded value, tested on the next line.
  const auto scene = nlohmann::json::parse(text, nullptr, false);
  if (scene.is_discarded() || !scene.contains("objects") || !scene["objects"].is_array())
    return std::nullopt;
  for (const auto& object : scene["objects"]) {
    if (!object.is_object() || !object.contains("components")) continue;
    for (const auto& c : object["components"]) {
      if (!c.is_object() || c.value("type", "") != "GODropFeatures" || !c.contains("pinPrefab") ||
          !c["pinPrefab"].is_array())
        continue;
      // The first matching component decides and the search ends there. A template's index is its
      // pin number: of five entries with "PinTemplates/Hidden" at index 2, the result is 0, 1, 3,
      // 4.
      std::vector<std::int64_t> out;
      const auto& prefabs = c["pinPrefab"];
      for (std::size_t n = 0; n < prefabs.size(); ++n) {
        if (static_cast<std::int64_t>(n) != kHiddenMarker && prefabs[n].is_string() &&
            prefabs[n].get<std::string>() != "PinTemplates/Hidden")
          out.push_back(static_cast<std::int64_t>(n));
      }
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::int64_t> ProvincePack::newPinNumbers(const std::string& list) const {
  // An entry is final even when it is empty: that list then takes no new pins and does not fall
  // back to the open range below.
  if (const auto it = sparePins.find(list); it != sparePins.end()) return it->second;
  // Far more pins than any province has; only marker 13 is left out.
  constexpr std::int64_t kAnyNumber = 10000;
  std::vector<std::int64_t> out;
  for (std::int64_t n = 0; n < kAnyNumber; ++n)
    if (n != kHiddenMarker) out.push_back(n);
  return out;
}

std::optional<ProvincePack> readProvincePack(const std::filesystem::path& root,
                                             std::vector<std::string>& problems) {
  const auto file = root / "province.json";
  const std::string where = file.string() + ": ";
  std::string text;
  if (!readFile(file, text)) {
    problems.push_back(where + "cannot be read (is " + root.string() + " a built province pack?)");
    return std::nullopt;
  }
  const auto json = nlohmann::json::parse(text, nullptr, false);
  // The checks below look up fields by name, so anything but an object ends the reading here, with
  // one problem.
  if (json.is_discarded() || !json.is_object()) {
    problems.push_back(where + "is not a JSON object");
    return std::nullopt;
  }
  ProvincePack pack;
  pack.root = root;
  // The caller's vector may already hold problems from elsewhere; only those added after this
  // point count against the pack.
  const std::size_t before = problems.size();
  // Reports a missing or mistyped field and leaves the target as it was, so reading can go on and
  // collect further problems.
  auto text_of = [&](const nlohmann::json& j, const char* field, std::string& into) {
    if (!j.contains(field) || !j[field].is_string()) {
      problems.push_back(where + field + ": expected a text");
      return;
    }
    into = j[field].get<std::string>();
  };
  text_of(json, "id", pack.id);
  if (json.contains("name") && json["name"].is_object()) {
    text_of(json["name"], "th", pack.nameTh);
    text_of(json["name"], "en", pack.nameEn);
  } else {
    problems.push_back(where + "name: expected {\"th\": ..., \"en\": ...}");
  }
  auto number = [&](const nlohmann::json& j, const char* object, const char* field, double& into) {
    if (!j.is_object() || !j.contains(field) || !j[field].is_number()) {
      problems.push_back(where + object + "." + field + ": expected a number");
      return;
    }
    into = j[field].get<double>();
  };
  // A missing object becomes null, which number() reports field by field: a pack without bounds
  // gives four problems, one for each side.
  const auto& b = json.value("bounds", nlohmann::json());
  number(b, "bounds", "west", pack.bounds[0]);
  number(b, "bounds", "south", pack.bounds[1]);
  number(b, "bounds", "east", pack.bounds[2]);
  number(b, "bounds", "north", pack.bounds[3]);
  const auto& c = json.value("centre", nlohmann::json());
  number(c, "centre", "latitude", pack.centreLat);
  number(c, "centre", "longitude", pack.centreLon);
  // Optional: when it is missing or not a text, the pack keeps its default and no problem is
  // raised.
  if (json.contains("attribution") && json["attribution"].is_string())
    pack.attribution = json["attribution"].get<std::string>();
  const auto& lists = json.value("pointLists", nlohmann::json());
  if (!lists.is_object() || lists.empty()) {
    problems.push_back(where + "pointLists: expected {NAME: FILE, ...} with at least one list");
  } else {
    // A bad entry is reported and skipped, so one run shows the faults of all entries.
    for (const auto& [name, entry] : lists.items()) {
      const std::string at = where + "pointLists." + name + ": ";
      if (!plainListName(name)) {
        problems.push_back(at + "a list name is letters, digits, \"_\" and \"-\"");
        continue;
      }
      if (!entry.is_string()) {
        problems.push_back(at + "expected the list's file under the pack");
        continue;
      }
      const std::string relative = entry.get<std::string>();
      const std::filesystem::path rel(relative);
      // An absolute path would replace root when joined to it, and an empty one would name the
      // root itself. Any ".." part is refused, even one that stays inside: "content/../a.json"
      // fails, "content/a.json" passes.
      bool climbs = rel.is_absolute() || relative.empty();
      for (const auto& part : rel) climbs = climbs || part == "..";
      if (climbs) {
        problems.push_back(at + "\"" + relative + "\" is not a file under the pack");
        continue;
      }
      PackList list;
      list.name = name;
      // The form follows from the name alone: "envipoint" holds objects, every other list holds
      // pins.
      list.form = name == "envipoint" ? PointListForm::Objects : PointListForm::Pins;
      list.file = root / rel;
      pack.lists.push_back(std::move(list));
    }
  }
  if (json.contains("sparePins")) {
    const auto& spares = json["sparePins"];
    if (!spares.is_object()) {
      problems.push_back(where + "sparePins: expected {LIST: [N, ...]}");
    } else {
      for (const auto& [name, numbers] : spares.items()) {
        const std::string at = where + "sparePins." + name + ": ";
        // A named copy: clang 14 does not let a lambda capture a structured binding.
        const std::string listName = name;
        // Searches the accepted lists, so a list turned down above is reported here again if it
        // has spare pins.
        const bool listed = std::any_of(pack.lists.begin(), pack.lists.end(), [&](const auto& l) {
          return l.name == listName && l.form == PointListForm::Pins;
        });
        if (!listed) {
          problems.push_back(at + "not a pin list of pointLists");
          continue;
        }
        std::vector<std::int64_t> out;
        // Turns false at the first bad element and stays so. [3, 5, 8] passes; [3, 5, 5] fails
        // because each number must exceed the one before, which also rules out duplicates. An
        // empty array passes, and a value that is not an array is never walked.
        bool good = numbers.is_array();
        for (const auto& n : good ? numbers : nlohmann::json::array()) {
          good = good && n.is_number_integer() && n.get<std::int64_t>() >= 0 &&
                 (out.empty() || n.get<std::int64_t>() > out.back());
          if (good) out.push_back(n.get<std::int64_t>());
        }
        if (!good) {
          problems.push_back(at + "expected pin numbers in ascending order");
        } else if (std::find(out.begin(), out.end(), kHiddenMarker) != out.end()) {
          problems.push_back(at + "pin 13 cannot take a site: the app never shows its marker");
        } else {
          pack.sparePins[name] = std::move(out);
        }
      }
    }
  } else if (const auto templates = sceneTemplates(root);
             templates && std::any_of(pack.lists.begin(), pack.lists.end(),
                                      [](const auto& l) { return l.name == "mainpoint"; })) {
    // Only a pack without the sparePins key gets here. If its scene cannot be read, no entry is
    // made and newPinNumbers offers the open range.
    pack.sparePins["mainpoint"] = *templates;
  }
  // Compares counts rather than testing for an empty vector, for the sake of problems the caller
  // brought along.
  if (problems.size() != before) return std::nullopt;
  return pack;
}

std::optional<PointList> readPackList(const PackList& list, std::string& problem) {
  std::string text;
  if (!readFile(list.file, text)) {
    problem = list.file.string() + ": cannot be read";
    return std::nullopt;
  }
  std::string why;
  auto parsed = parsePointList(text, list.form, why);
  // Puts the file's name before the parser's reason; problem is left untouched when the list
  // parses.
  if (!parsed) problem = list.file.string() + ": " + why;
  return parsed;
}

}  // namespace tg::server
