#pragma once
// Graphics quality levels of the application: 0 (fastest) to 5 (best looking). What each level
// changes is up to the backend that draws.

namespace tg {

class Quality {
 public:
  static constexpr int kLevels = 6;
  virtual ~Quality() = default;
  virtual int level() const = 0;
  // Applies every setting of the level at once; values outside 0..5 are clamped.
  virtual void setLevel(int level) = 0;
};

}  // namespace tg
