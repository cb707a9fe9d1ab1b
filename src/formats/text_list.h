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

namespace tg {

class TextList {
 public:
  // Every field between separators, empty ones included ("a;;b;" has four fields). Texts are
  // cut just below 4 GiB (web bodies are capped far below that).
  static TextList split(std::string_view text, char separator);
  // The same over a text the list shares instead of copying (a response body).
  static TextList split(std::shared_ptr<const std::string> text, char separator);

  std::size_t size() const { return last_ - first_; }
  bool empty() const { return last_ == first_; }
  std::string_view operator[](std::size_t i) const {
    const std::uint32_t* starts = starts_->data() + first_ + i;
    return {text_->data() + starts[0], starts[1] - starts[0] - 1};
  }
  std::string_view back() const { return (*this)[size() - 1]; }
  void pop_back() { --last_; }
  void clear() { *this = TextList(); }
  // The fields from the index on, sharing this list's text and fields.
  TextList tail(std::size_t from) const;
  // Calls visit(field) for the fields from `from` on, in order, while it returns true; returns
  // the index of the field it stopped at (size() when it took them all).
  template <class Visit>
  std::size_t each(std::size_t from, Visit&& visit) const {
    const char* base = text_->data();
    const std::uint32_t* starts = starts_->data();
    for (std::size_t i = first_ + from; i < last_; ++i) {
      if (!visit(std::string_view(base + starts[i], starts[i + 1] - starts[i] - 1)))
        return i - first_;
    }
    return size();
  }
  // Appends a copy of the field (the list then owns what it holds).
  void push_back(std::string_view field);

 private:
  // Field i runs from starts_[i] to one byte before starts_[i + 1] (where its separator is or
  // would be): four bytes of bookkeeping a field.
  std::shared_ptr<const std::string> text_ = std::make_shared<const std::string>();
  // The text when this list made it and may append to it; null for a shared body.
  std::string* owned_ = nullptr;
  std::shared_ptr<std::vector<std::uint32_t>> starts_ =
      std::make_shared<std::vector<std::uint32_t>>(1, 0);
  std::size_t first_ = 0;
  std::size_t last_ = 0;
};

}  // namespace tg
