#include "location/text_list.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tg {

TextList TextList::split(std::string_view text, char separator) {
  TextList list;
  list.text_ = std::make_shared<std::string>(text.substr(0, UINT32_MAX));
  const char* base = list.text_->data();
  const auto size = static_cast<std::uint32_t>(list.text_->size());
  auto& spans = *list.spans_;
  // Fields of point lists are about ten characters; growth covers the rest.
  spans.reserve(size / 8 + 2);
  std::uint32_t start = 0;
  std::uint32_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the fields are short, so a call per field would dominate.
  const __m128i sep = _mm_set1_epi8(separator);
  for (; i + 16 <= size; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
    auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, sep)));
    while (hits != 0) {
      const std::uint32_t at = i + static_cast<std::uint32_t>(__builtin_ctz(hits));
      spans.push_back({start, at - start});
      start = at + 1;
      hits &= hits - 1;
    }
  }
#endif
  for (; i < size; ++i) {
    if (base[i] != separator) continue;
    spans.push_back({start, i - start});
    start = i + 1;
  }
  spans.push_back({start, size - start});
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
      spans->push_back(
          {static_cast<std::uint32_t>(text->size()), static_cast<std::uint32_t>(f.size())});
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
