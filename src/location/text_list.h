#pragma once
// A list of texts cut from one text: the fields of a downloaded point list. The fields share
// the text they were cut from, so splitting a 10 MB list and taking its tail cost a few bytes
// per field rather than a string each.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect.h"

namespace tg {

class TextList {
 public:
  // Every field between separators, empty ones included ("a;;b;" has four fields). Texts are
  // cut at 4 GiB (web bodies are capped far below that).
  static TextList split(std::string_view text, char separator);

  std::size_t size() const { return last_ - first_; }
  bool empty() const { return last_ == first_; }
  std::string_view operator[](std::size_t i) const {
    const Span& s = (*spans_)[first_ + i];
    return {text_->data() + s.offset, s.length};
  }
  std::string_view back() const { return (*this)[size() - 1]; }
  void pop_back() { --last_; }
  void clear() { *this = TextList(); }
  // The fields from the index on, sharing this list's text and fields.
  TextList tail(std::size_t from) const;
  // Appends a copy of the field (the list then owns what it holds).
  void push_back(std::string_view field);

 private:
  struct Span {
    std::uint32_t offset;
    std::uint32_t length;
  };
  std::shared_ptr<std::string> text_ = std::make_shared<std::string>();
  std::shared_ptr<std::vector<Span>> spans_ = std::make_shared<std::vector<Span>>();
  std::size_t first_ = 0;
  std::size_t last_ = 0;
};

template <>
struct FieldTraits<TextList> {
  static FieldShape shape() { return {FieldKind::Text, true}; }
  static std::string set(TextList& m, const FieldValue& v) {
    const auto* l = std::get_if<FieldList>(&v.v);
    if (!l) return "expected a list";
    TextList out;
    for (const auto& e : *l) {
      const auto* s = std::get_if<std::string>(&e.v);
      if (!s) return "expected a text";
      out.push_back(*s);
    }
    m = std::move(out);
    return {};
  }
  static FieldValue get(const TextList& m) {
    FieldList l;
    for (std::size_t i = 0; i < m.size(); ++i) l.push_back({std::string(m[i])});
    return {std::move(l)};
  }
};

}  // namespace tg
