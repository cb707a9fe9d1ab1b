/*
 * Turns ';' lists into points and points into lists. The strict path, parsePointList, splits the
 * text, drops the empty fields at its end and returns a whole list or nothing. The feed's path,
 * readMainPointList and readEnviPointList, fills parallel vectors field by field and stops at the
 * first bad number, keeping what came before. Both paths let parsePointNumber decide what a number
 * is, but the strict one then reads the value again as a double.
 */
#include "formats/point_list.h"

#include <cmath>

#include "platform/number_chars.h"

namespace tg {

namespace {

// The views point into the given text, which must outlive them. Empty fields in the middle stay,
// those at the end go: "a;;b;;" gives "a", "" and "b", and an empty text gives no fields at all.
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

// --- The feed's reading ----------------------------------------------------------------------

constexpr const char* kPinFields[] = {"name", "latitude", "longitude", "radius"};
constexpr const char* kEnviFields[] = {"kind", "latitude", "longitude"};

// A field as a log line shows it: at most this many bytes, cut on a character boundary.
constexpr std::size_t kShownBytes = 48;

std::string shown(std::string_view text) {
  std::string out;
  // text[end] is the first byte left out. If it is a continuation byte the cut would split a
  // character: with a three-byte character at bytes 47 to 49, text[48] continues it, so end moves
  // back to 47. The limit counts bytes before escaping, so the result can be longer.
  std::size_t end = std::min(text.size(), kShownBytes);
  // Back to the start of a UTF-8 character.
  while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  for (char c : text.substr(0, end)) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  if (end < text.size()) out += "...";
  return out;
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
  // parsePointNumber clamps to the float range instead of failing, so range is checked again here:
  // 1e39 is kept as a double, while 1e400 is refused although the grammar accepts it.
  if (end != f.data() + f.size() || ec != std::errc{} || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<PointList> parsePointList(std::string_view text, PointListForm form,
                                        std::string& problem) {
  const auto all = fields(text);
  PointList list;
  list.form = form;
  std::size_t i = 0;
  // Reads field i and steps past it, even on failure, when it stores 0. It does not check i
  // against the end, so callers make sure that enough fields are left. The message counts fields
  // from 1.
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
    // Checked once per record, so the reads below stay inside the list. Seven fields in a pin list
    // are the origin, one record and a lone field 7. A last record with an empty radius also ends
    // here, because fields() has dropped that field.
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

// Names go out as they are, so the caller must first test them with fitsListField: a ";" inside a
// name would shift every field after it when the list is read back.
std::string writePointList(const PointList& list) {
  std::string out;
  auto field = [&out](std::string_view text) {
    // A first kind that is empty still keeps its place, since numberField writes its separator
    // regardless: ";14;99" reads back as three fields.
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

std::string BadPointNumber::describe(std::string_view list) const {
  std::string out(list);
  out += ": ";
  if (record) {
    // The record number counts from 0, as an index into the reader's vectors does.
    out += "record " + std::to_string(*record) + " (" + shown(name) + "): ";
  } else {
    out += "list origin: ";
  }
  out += field + " \"" + shown(text) + "\" is not a number";
  return out;
}

MainPointList readMainPointList(std::string_view text) {
  // Copies the text, so the fields do not depend on the caller's buffer.
  return readMainPointList(std::make_shared<const std::string>(text));
}

MainPointList readMainPointList(std::shared_ptr<const std::string> text) {
  MainPointList list;
  list.fields = TextList::split(std::move(text), ';');
  for (std::size_t k = 0; k < list.fields.size() && k < 2; ++k) {
    const auto v = parsePointNumber(list.fields[k]);
    if (!v) {
      // Nothing after the origin is read: the pin lists stay unfilled.
      list.bad = BadPointNumber{
          std::nullopt, {}, k == 0 ? "latitude" : "longitude", std::string(list.fields[k])};
      return list;
    }
    (k == 0 ? list.latLo : list.lonLo) = *v;
  }
  list.originRead = true;
  list.afterOrigin = list.fields.tail(2);
  list.read = list.afterOrigin;

  TextList& f = list.read;
  // Rounded up to leave room for a record cut short: nine fields are two whole records and the
  // name of a third.
  const std::size_t records = f.size() / 4 + 1;
  list.names.reserve(records);
  list.latitudes.reserve(records);
  list.longitudes.reserve(records);
  list.radii.reserve(records);
  // Field i is at position i % 4 of record i / 4.
  auto take = [&list, &f](std::size_t i, std::string_view field) {
    const std::size_t at = i % 4;
    if (at == 0) {
      list.names.emplace_back(field);
      return true;
    }
    const auto v = parsePointNumber(field);
    if (!v) {
      // i - at is the record's first field. For i = 6, at is 2, so the report names record 1,
      // field f[4] and "longitude".
      list.bad = BadPointNumber{i / 4, std::string(f[i - at]), kPinFields[at], std::string(field)};
      return false;
    }
    (at == 1 ? list.latitudes : at == 2 ? list.longitudes : list.radii).push_back(*v);
    return true;
  };
  std::size_t index = 0;
  // Each field read drops one empty field at the end of the text; once the last field holds
  // something nothing more is dropped, and the rest is a plain walk.
  for (; index < f.size() && f.back().empty(); ++index) {
    // With "A;1;2;3;;;" after the origin there are seven fields. Reading A, 1 and 2 drops the
    // three empty ones, and the walk below reads 3. A longer run is not gone in time, and an empty
    // field then met in a number position ends the read as a bad number.
    f.pop_back();
    // The field just dropped may be the very one that was due next.
    if (index >= f.size()) return list;
    if (!take(index, f[index])) return list;
  }
  f.each(index, [&take, i = index](std::string_view field) mutable { return take(i++, field); });
  return list;
}

EnviPointList readEnviPointList(std::string_view text) {
  return readEnviPointList(std::make_shared<const std::string>(text));
}

EnviPointList readEnviPointList(std::shared_ptr<const std::string> text) {
  EnviPointList list;
  list.fields = TextList::split(std::move(text), ';');
  const TextList& f = list.fields;
  // Empty fields at the end are not dropped here: one after a whole record becomes an empty kind,
  // a second one a bad latitude. Longitudes is therefore the shortest vector, or level with the
  // others, and its size bounds an index into all three.
  for (std::size_t k = 0; k < f.size(); ++k) {
    const std::size_t at = k % 3;
    if (at == 0) {
      list.kinds.emplace_back(f[k]);
      continue;
    }
    const auto v = parsePointNumber(f[k]);
    if (!v) {
      list.bad = BadPointNumber{k / 3, std::string(f[k - at]), kEnviFields[at], std::string(f[k])};
      break;
    }
    (at == 1 ? list.latitudes : list.longitudes).push_back(*v);
  }
  return list;
}

}  // namespace tg
