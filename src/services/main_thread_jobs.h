#pragma once
// Jobs for a build without threads (the browser's main thread): each job runs between frames,
// at the frame boundary after it was started, so a routine waiting for it resumes in the next
// frame as it does with the threaded runner in virtual time.

#include <functional>
#include <memory>
#include <vector>

#include "services/job_runner.h"

namespace tg {

class MainThreadJobRunner final : public FrameJobs {
 public:
  Job run(std::function<void()> work) override;
  // Runs the jobs started before this call; one started by a job waits for the next boundary.
  void poll() override;

 private:
  struct Pending {
    std::shared_ptr<JobState> state;
    std::function<void()> work;
  };
  std::vector<Pending> pending_;
};

}  // namespace tg
