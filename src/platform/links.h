#pragma once
// Opening a link outside the app (browser, map application).

#include <memory>
#include <string_view>

namespace tg {

// How a link handed on fares. The opener learns it a moment later (an opener that finds no
// application fails within moments): ask once a frame until it has settled.
class LinkOpening {
 public:
  virtual ~LinkOpening() = default;
  // True once it is known whether an application took the link.
  virtual bool settled() = 0;
  // Whether one did; meaningful once settled.
  virtual bool opened() const = 0;
};

// An opening whose fate is known at once.
class SettledLinkOpening final : public LinkOpening {
 public:
  explicit SettledLinkOpening(bool opened) : opened_(opened) {}
  bool settled() override { return true; }
  bool opened() const override { return opened_; }

 private:
  bool opened_;
};

class Links {
 public:
  virtual ~Links() = default;
  // Hands the link to the desktop's opener; links the app does not open are logged and dropped
  // (settled, not opened). Never null.
  virtual std::shared_ptr<LinkOpening> open(std::string_view url) = 0;
};

}  // namespace tg
