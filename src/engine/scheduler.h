#pragma once
// Runs resumable routines in the frame phases their waits name.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/routine.h"

namespace tg {
class Component;
}

namespace tg::detail {

enum class Phase : std::uint8_t { Start, Input, Frame, Routines, AfterFrame, EndOfFrame };

class Scheduler {
 public:
  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Takes a routine whose first step has run. A routine that already finished is dropped.
  RoutineId adopt(Component& owner, Routine routine, double now, std::uint64_t frame, Phase phase);
  void stop(RoutineId id);
  // Destroys every routine of the component without resuming it.
  void killOwner(const Component& owner);
  void killAll();

  // Resumes every routine due in this phase.
  void run(Phase phase, double now, std::uint64_t frame);
  std::size_t pending() const;

  std::function<void(const std::string&)> reportError;

 private:
  struct Entry {
    RoutineId id;
    const Component* owner = nullptr;
    Routine::Handle handle;
    double resumeAt = 0;
    std::uint64_t frame = 0;
    Phase phase = Phase::Start;
    bool dead = false;
  };
  bool due(const Entry& e, Phase phase, double now, std::uint64_t frame) const;
  // Files the wait the routine just made; false when it finished (or failed) instead.
  bool park(Entry& e, double now, std::uint64_t frame, Phase phase);
  void compact();

  std::vector<Entry> entries_;
  std::uint64_t nextId_ = 1;
  std::int64_t running_ = -1;
  bool runningStopped_ = false;
};

}  // namespace tg::detail
