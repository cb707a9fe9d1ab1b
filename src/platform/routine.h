#pragma once
// Resumable routines. The first step runs inside the call that makes the routine; each
// co_await hands control back to the runtime, which resumes the routine in the phase of the
// frame that the wait names. A routine belongs to the component that started it and is
// destroyed with it, so it never resumes into a destroyed object.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace tg {

enum class WaitKind : std::uint8_t { None, NextFrame, EndOfFrame, Seconds, Until };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double seconds = 0;
    std::function<bool()> until;
    std::exception_ptr error;

    Routine get_return_object() noexcept {
      return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  // Hands the coroutine frame to the scheduler.
  Handle release() noexcept { return std::exchange(handle_, nullptr); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void reset() noexcept {
    if (handle_) handle_.destroy();
    handle_ = nullptr;
  }
  Handle handle_;
};

// Identifies a started routine so that it can be stopped; 0 is none.
struct RoutineId {
  std::uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(RoutineId, RoutineId) = default;
};

namespace detail {
struct WaitAwaiter {
  WaitKind kind;
  double seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = kind;
    h.promise().seconds = seconds;
  }
  void await_resume() const noexcept {}
};
struct UntilAwaiter {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(Routine::Handle h) {
    h.promise().wait = WaitKind::Until;
    h.promise().until = std::move(predicate);
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the next frame, after the every-frame callbacks.
inline detail::WaitAwaiter nextFrame() {
  return {WaitKind::NextFrame};
}
// Resumes at the end of the current frame, after drawing.
inline detail::WaitAwaiter endOfFrame() {
  return {WaitKind::EndOfFrame};
}
// Resumes on the first later frame at which this much frame time has passed.
inline detail::WaitAwaiter seconds(double s) {
  return {WaitKind::Seconds, s};
}
// Resumes on the first later frame at which the predicate holds (at once if it holds now).
inline detail::UntilAwaiter until(std::function<bool()> predicate) {
  return {std::move(predicate)};
}

}  // namespace tg
