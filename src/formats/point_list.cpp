#include "formats/point_list.h"

#include <cmath>

#include "formats/point_number.h"
#include "platform/number_chars.h"

namespace tg {

namespace {

std::vector<std::string_view> fields(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(';', start);
    out.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

void appendNumber(std::string& out, double v) {
  char buffer[32];
  const auto [end, ec] = toChars(buffer, buffer + sizeof buffer, v, 15);
  out.append(buffer, ec == std::errc{} ? end : buffer);
}

}  // namespace

std::optional<double> parseListNumber(std::string_view f) {
  // The feed's own grammar decides what is a number; the value is then read at full width.
  if (!parsePointNumber(f)) return std::nullopt;
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!f.empty() && space(f.front())) f.remove_prefix(1);
  while (!f.empty() && space(f.back())) f.remove_suffix(1);
  if (!f.empty() && f.front() == '+') f.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = fromChars(f.data(), f.data() + f.size(), v);
  if (end != f.data() + f.size() || ec != std::errc{} || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<PointList> parsePointList(std::string_view text, PointListForm form,
                                        std::string& problem) {
  const auto all = fields(text);
  PointList list;
  list.form = form;
  std::size_t i = 0;
  auto number = [&](double& into) {
    const auto v = parseListNumber(all[i]);
    if (!v)
      problem = "field " + std::to_string(i + 1) + " is not a number: \"" +
                std::string(all[i].substr(0, 40)) + "\"";
    into = v.value_or(0);
    ++i;
    return v.has_value();
  };
  if (form == PointListForm::Pins) {
    if (all.size() < 2) {
      problem = "the list origin (two numbers) is missing";
      return std::nullopt;
    }
    if (!number(list.originLat) || !number(list.originLon)) return std::nullopt;
  }
  const std::size_t width = form == PointListForm::Pins ? 4 : 3;
  while (i < all.size()) {
    if (all.size() - i < width) {
      problem = "the last record (from field " + std::to_string(i + 1) + ") is cut short";
      return std::nullopt;
    }
    ListedPoint p;
    p.name = std::string(all[i++]);
    if (!number(p.lat) || !number(p.lon)) return std::nullopt;
    if (width == 4 && !number(p.radius)) return std::nullopt;
    list.points.push_back(std::move(p));
  }
  return list;
}

std::string writePointList(const PointList& list) {
  std::string out;
  auto field = [&out](std::string_view text) {
    if (!out.empty()) out.push_back(';');
    out += text;
  };
  auto numberField = [&out](double v) {
    out.push_back(';');
    appendNumber(out, v);
  };
  if (list.form == PointListForm::Pins) {
    appendNumber(out, list.originLat);
    numberField(list.originLon);
  }
  for (const auto& p : list.points) {
    field(p.name);
    numberField(p.lat);
    numberField(p.lon);
    if (list.form == PointListForm::Pins) numberField(p.radius);
  }
  return out;
}

bool fitsListField(std::string_view field) {
  return field.find(';') == std::string_view::npos && field.find('\0') == std::string_view::npos;
}

}  // namespace tg
