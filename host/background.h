// One thread for start-up work that the main thread does not wait for at once (opening the 3D driver,
// loading libraries): jobs run one after the other, in the order they were queued, and each hands its
// result or its exception to the future it was queued with.
//
// One thread for them all, because creating a thread waits while any thread loads a library: a second
// worker made while the first loads the software rasteriser would hold up the thread that makes it. The
// thread ends when it has nothing left to do and is made again for the next job.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

// Queues a job that must not throw.
void RunInBackground(std::function<void()> Job);

// Queues a job of no arguments; its result or its exception comes through the future.
template <class F>
auto QueueInBackground(F&& Job) -> std::future<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  auto Task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(Job));
  std::future<R> Result = Task->get_future();
  RunInBackground([Task] { (*Task)(); });
  return Result;
}
