// A long call run on a thread of its own, so that the front end's thread
// can watch for the user's interrupt (Ctrl-C in Python, R's interrupt)
// and cancel it through the flag the analysis reads between surrogates.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace varnelo {

// Runs `work(cancel)` on a thread of its own while the calling thread waits
// for it and, every 50 ms, calls `interrupted()`; when that says true, the
// cancel flag is raised and the work waited for. False when interrupted.
// `work` must not touch the front end's objects.
template <class Work, class Interrupted>
bool run_cancellable(Work&& work, Interrupted&& interrupted) {
  std::atomic<bool> cancel{false};
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  std::thread worker([&] {
    work(static_cast<const std::atomic<bool>&>(cancel));
    const std::lock_guard<std::mutex> hold(lock);
    done = true;
    finished.notify_one();
  });
  bool stopped = false;
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(lock);
      if (finished.wait_for(hold, std::chrono::milliseconds(50), [&done] { return done; })) break;
    }
    if (interrupted()) {
      stopped = true;
      cancel = true;
      break;
    }
  }
  worker.join();
  return !stopped;
}

}  // namespace varnelo
