#include "services/job_runner.h"

#include <chrono>

namespace tg {

JobRunner::~JobRunner() {
  for (auto& p : pending_) p.finished.wait();
}

Job JobRunner::run(std::function<void()> work) {
  auto state = std::make_shared<JobState>();
  pending_.push_back({state, std::async(std::launch::async, std::move(work))});
  return state;
}

void JobRunner::poll() {
  for (std::size_t i = 0; i < pending_.size();) {
    auto& p = pending_[i];
    if (virtualTime_) p.finished.wait();
    if (p.finished.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++i;
      continue;
    }
    try {
      p.finished.get();
    } catch (...) {
      // A job that failed (out of memory) leaves its results empty; its waiter still resumes.
    }
    p.state->done = true;
    pending_[i] = std::move(pending_.back());
    pending_.pop_back();
  }
}

}  // namespace tg
