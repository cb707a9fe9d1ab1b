/*
 * Keeps suspended routines in one list and resumes each when the wait it last made falls due.
 * adopt() takes a routine over, run() asks due() which entries to resume in the given phase, and
 * park() files the next wait or destroys a finished routine. Entries that end are only marked dead
 * until compact() removes them, so indexes stay good while a routine runs.
 */
#include "engine/scheduler.h"

#include <algorithm>
#include <exception>

namespace tg::detail {

namespace {
// Frame times are sums of floating-point steps; a wait of 2 s at 1/60 s per frame must end on
// frame 120, not 121, whatever the rounding of the sum.
constexpr double kTimeSlack = 1e-6;

std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}
}  // namespace

Scheduler::Scheduler() {
  entries_.reserve(64);
}

Scheduler::~Scheduler() {
  killAll();
}

RoutineId Scheduler::adopt(Component& owner, Routine routine, double now, std::uint64_t frame,
                           Phase phase) {
  Entry e;
  e.id = RoutineId{nextId_++};
  e.owner = &owner;
  e.handle = routine.release();
  if (!e.handle) return {};
  // A routine that ended in its first step still yields its id, though no entry is kept; stopping
  // that id later finds nothing.
  if (!park(e, now, frame, phase)) return e.id;
  entries_.push_back(e);
  return e.id;
}

bool Scheduler::park(Entry& e, double now, std::uint64_t frame, Phase phase) {
  auto& p = e.handle.promise();
  if (e.handle.done() || p.error) {
    if (p.error && reportError) reportError("routine failed: " + describe(p.error));
    e.handle.destroy();
    e.handle = nullptr;
    return false;
  }
  e.frame = frame;
  e.phase = phase;
  // Computed for each kind of wait, but due() reads it for Seconds alone.
  e.resumeAt = now + p.seconds;
  return true;
}

// The frame test stops a wait from ending in the frame that filed it: even a wait of 0 s filed in
// frame 10 ends in frame 11 at the earliest.
bool Scheduler::due(const Entry& e, Phase phase, double now, std::uint64_t frame) const {
  if (e.dead) return false;
  switch (e.handle.promise().wait) {
    case WaitKind::NextFrame:
      return phase == Phase::Routines && e.frame < frame;
    case WaitKind::Seconds:
      return phase == Phase::Routines && e.frame < frame && now + kTimeSlack >= e.resumeAt;
    case WaitKind::Until:
      return phase == Phase::Routines && e.frame < frame && e.handle.promise().until();
    // A wait filed in the Routines phase of frame 10 ends at that frame's EndOfFrame; one filed
    // during EndOfFrame itself waits for frame 11.
    case WaitKind::EndOfFrame:
      return phase == Phase::EndOfFrame &&
             (e.frame < frame || (e.frame == frame && e.phase < Phase::EndOfFrame));
    case WaitKind::None:
      return false;
  }
  return false;
}

void Scheduler::run(Phase phase, double now, std::uint64_t frame) {
  // Fixed before the loop, so a routine adopted while another runs is left for a later run().
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!due(entries_[i], phase, now, frame)) continue;
    Routine::Handle h = entries_[i].handle;
    h.promise().wait = WaitKind::None;
    h.promise().until = nullptr;
    running_ = static_cast<std::int64_t>(i);
    runningStopped_ = false;
    h.resume();
    running_ = -1;
    // The vector may have grown while the routine ran; index again.
    Entry& e = entries_[i];
    if (runningStopped_ || e.dead) {
      e.dead = true;
      if (e.handle) e.handle.destroy();
      e.handle = nullptr;
      continue;
    }
    if (!park(e, now, frame, phase)) e.dead = true;
  }
  compact();
}

void Scheduler::stop(RoutineId id) {
  if (!id) return;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.id != id || e.dead) continue;
    // A coroutine may be destroyed only while suspended, so the running one is just flagged here.
    if (static_cast<std::int64_t>(i) == running_) {
      runningStopped_ = true;  // destroyed once it hands control back
      return;
    }
    e.dead = true;
    e.handle.destroy();
    e.handle = nullptr;
  }
}

void Scheduler::killOwner(const Component& owner) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.owner != &owner || e.dead) continue;
    if (static_cast<std::int64_t>(i) == running_) {
      runningStopped_ = true;
      // The search goes on, since one component may own several routines.
      continue;
    }
    e.dead = true;
    e.handle.destroy();
    e.handle = nullptr;
  }
}

void Scheduler::killAll() {
  for (auto& e : entries_)
    if (!e.dead && e.handle) e.handle.destroy();
  entries_.clear();
}

void Scheduler::compact() {
  // run() still needs the running routine's index, so nothing may shift yet.
  if (running_ >= 0) return;
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
      entries_.end());
}

std::size_t Scheduler::pending() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; }));
}

}  // namespace tg::detail
