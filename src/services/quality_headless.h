#pragma once
// Quality levels where nothing is drawn: the level is kept and every change is recorded as the
// platform event "quality N".

#include "platform/log.h"
#include "platform/quality.h"

namespace tg {

class HeadlessQuality final : public Quality {
 public:
  // The configured starting level, until a controller sets another.
  static constexpr int kStartLevel = 3;
  explicit HeadlessQuality(Trace& trace) : trace_(trace) {}
  int level() const override { return level_; }
  void setLevel(int level) override;

 private:
  Trace& trace_;
  int level_ = kStartLevel;
};

}  // namespace tg
