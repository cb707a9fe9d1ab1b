#include "location/text_list.h"

#include <algorithm>
#include <cstring>

namespace tg {

TextList TextList::split(std::string_view text, char separator) {
  TextList list;
  list.text_ = std::make_shared<std::string>(text.substr(0, UINT32_MAX));
  const char* base = list.text_->data();
  const char* p = base;
  const char* end = base + list.text_->size();
  auto& spans = *list.spans_;
  spans.reserve(1 + static_cast<std::size_t>(std::count(p, end, separator)));
  for (;;) {
    const void* hit =
        p == end ? nullptr : std::memchr(p, separator, static_cast<std::size_t>(end - p));
    const char* stop = hit ? static_cast<const char*>(hit) : end;
    spans.push_back({static_cast<std::uint32_t>(p - base), static_cast<std::uint32_t>(stop - p)});
    if (!hit) break;
    p = stop + 1;
  }
  list.last_ = spans.size();
  return list;
}

TextList TextList::tail(std::size_t from) const {
  TextList t = *this;
  t.first_ = std::min(first_ + from, last_);
  return t;
}

void TextList::push_back(std::string_view field) {
  if (text_.use_count() > 1 || spans_.use_count() > 1 || first_ != 0 || last_ != spans_->size()) {
    // Shared or cut: copy only what this list still holds.
    auto text = std::make_shared<std::string>();
    auto spans = std::make_shared<std::vector<Span>>();
    for (std::size_t i = 0; i < size(); ++i) {
      const std::string_view f = (*this)[i];
      spans->push_back({static_cast<std::uint32_t>(text->size()), static_cast<std::uint32_t>(f.size())});
      text->append(f);
    }
    text_ = std::move(text);
    spans_ = std::move(spans);
    first_ = 0;
    last_ = spans_->size();
  }
  spans_->push_back(
      {static_cast<std::uint32_t>(text_->size()), static_cast<std::uint32_t>(field.size())});
  text_->append(field);
  ++last_;
}

}  // namespace tg
