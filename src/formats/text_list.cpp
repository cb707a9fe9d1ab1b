#include "formats/text_list.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tg {

TextList TextList::split(std::string_view text, char separator) {
  return split(std::make_shared<const std::string>(text), separator);
}

TextList TextList::split(std::shared_ptr<const std::string> text, char separator) {
  TextList list;
  list.text_ = std::move(text);
  const char* base = list.text_->data();
  // Offsets are 32 bits; a longer text is read up to its first 4 GiB.
  const auto size =
      static_cast<std::uint32_t>(std::min<std::size_t>(list.text_->size(), UINT32_MAX - 1));
  auto& starts = *list.starts_;
  // Fields of point lists are about ten characters; growth covers the rest.
  starts.reserve(size / 8 + 2);
  std::uint32_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the fields are short, so a call per field would dominate.
  const __m128i sep = _mm_set1_epi8(separator);
  for (; i + 16 <= size; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
    auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, sep)));
    while (hits != 0) {
      starts.push_back(i + static_cast<std::uint32_t>(__builtin_ctz(hits)) + 1);
      hits &= hits - 1;
    }
  }
#endif
  for (; i < size; ++i) {
    if (base[i] == separator) starts.push_back(i + 1);
  }
  starts.push_back(size + 1);
  list.last_ = starts.size() - 1;
  return list;
}

TextList TextList::tail(std::size_t from) const {
  TextList t = *this;
  t.first_ = std::min(first_ + from, last_);
  return t;
}

void TextList::push_back(std::string_view field) {
  if (!owned_ || text_.use_count() > 1 || starts_.use_count() > 1 || first_ != 0 ||
      last_ + 1 != starts_->size()) {
    // Shared, borrowed or cut: copy only what this list still holds.
    TextList own;
    auto text = std::make_shared<std::string>();
    own.owned_ = text.get();
    own.text_ = std::move(text);
    for (std::size_t i = 0; i < size(); ++i) own.push_back((*this)[i]);
    *this = std::move(own);
  }
  if (!empty()) owned_->push_back(';');
  owned_->append(field);
  starts_->push_back(static_cast<std::uint32_t>(owned_->size() + 1));
  ++last_;
}

}  // namespace tg
