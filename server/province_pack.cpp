#include "province_pack.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tg::server {

namespace {

bool readFile(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool plainListName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-'))
      return false;
  }
  return true;
}

}  // namespace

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
  if (json.is_discarded() || !json.is_object()) {
    problems.push_back(where + "is not a JSON object");
    return std::nullopt;
  }
  ProvincePack pack;
  pack.root = root;
  const std::size_t before = problems.size();
  auto text_of = [&](const nlohmann::json& j, const char* field, std::string& into) {
    if (!j.contains(field) || !j[field].is_string()) {
      problems.push_back(where + field + ": expected a text");
      return;
    }
    into = j[field].get<std::string>();
  };
  text_of(json, "id", pack.id);
  if (json.contains("names") && json["names"].is_object()) {
    text_of(json["names"], "th", pack.nameTh);
    text_of(json["names"], "en", pack.nameEn);
  } else {
    problems.push_back(where + "names: expected {\"th\": ..., \"en\": ...}");
  }
  if (json.contains("bounds")) {
    const auto& b = json["bounds"];
    if (b.is_array() && b.size() == 4 &&
        std::all_of(b.begin(), b.end(), [](auto& v) { return v.is_number(); })) {
      for (int i = 0; i < 4; ++i) pack.bounds[i] = b[i].template get<double>();
    } else {
      problems.push_back(where + "bounds: expected [west, south, east, north]");
    }
  }
  const auto& c = json.value("centre", nlohmann::json());
  if (c.is_array() && c.size() == 2 && c[0].is_number() && c[1].is_number()) {
    pack.centreLat = c[0].get<double>();
    pack.centreLon = c[1].get<double>();
  } else {
    problems.push_back(where + "centre: expected [latitude, longitude]");
  }
  const auto& lists = json.value("lists", nlohmann::json());
  if (!lists.is_object() || lists.empty()) {
    problems.push_back(where + "lists: expected {NAME: FILE, ...} with at least one list");
  } else {
    for (const auto& [name, entry] : lists.items()) {
      const std::string at = where + "lists." + name + ": ";
      if (!plainListName(name)) {
        problems.push_back(at + "a list name is letters, digits, \"_\" and \"-\"");
        continue;
      }
      PackList list;
      list.name = name;
      list.form = name == "envipoint" ? PointListForm::Objects : PointListForm::Pins;
      std::string relative;
      if (entry.is_string()) {
        relative = entry.get<std::string>();
      } else if (entry.is_object() && entry.contains("file") && entry["file"].is_string()) {
        relative = entry["file"].get<std::string>();
        const std::string form = entry.value("form", std::string("pins"));
        if (form == "objects") {
          list.form = PointListForm::Objects;
        } else if (form == "pins") {
          list.form = PointListForm::Pins;
        } else {
          problems.push_back(at + "form: expected \"pins\" or \"objects\"");
        }
      } else {
        problems.push_back(at + "expected a file under content/ or {\"file\": ..., \"form\": ...}");
        continue;
      }
      const std::filesystem::path rel(relative);
      bool climbs = rel.is_absolute();
      for (const auto& part : rel) climbs = climbs || part == "..";
      if (climbs || relative.empty()) {
        problems.push_back(at + "\"" + relative + "\" is not a file under content/");
        continue;
      }
      list.file = root / "content" / rel;
      pack.lists.push_back(std::move(list));
    }
  }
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
  if (!parsed) problem = list.file.string() + ": " + why;
  return parsed;
}

}  // namespace tg::server
