#pragma once
// Work that runs off the frame: a large parse, say. A job's result is handed back between
// frames, so a routine waiting for it resumes at a frame boundary like any other wait.

#include <functional>
#include <memory>

#include "platform/routine.h"

namespace tg {

struct JobState {
  // Set on the main thread once the work has finished; what the work wrote is then readable.
  bool done = false;
};
using Job = std::shared_ptr<const JobState>;

class Jobs {
 public:
  virtual ~Jobs() = default;
  // Runs work on another thread. It must touch only what it owns or was given.
  virtual Job run(std::function<void()> work) = 0;
};

// co_await finished(job) resumes the routine once the job's work is done.
inline detail::UntilAwaiter finished(Job job) {
  return until([job] { return job->done; });
}

}  // namespace tg
