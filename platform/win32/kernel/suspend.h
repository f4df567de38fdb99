// The suspend count of a thread (CreateThread with CREATE_SUSPENDED,
// SuspendThread, ResumeThread) and the means to hold the thread while the
// count is above zero: a thread not started yet waits before its start
// routine; a running one is stopped where it is by a signal whose handler
// waits until it is resumed, as the platform stops a thread anywhere.
#pragma once

#include <windows.h>

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace winlin {

class Suspension {
 public:
  explicit Suspension(DWORD initial);
  ~Suspension();
  // On the thread itself: waits while it is suspended, then counts it as
  // running (before the start routine).
  void Start();
  // On the thread itself once its start routine returned.
  void Finished();
  // The count before the call, or (DWORD)-1 with the last error set.
  DWORD Suspend();
  DWORD Resume();

  // The record of the calling thread (made for threads the layer did not
  // start, which can only suspend themselves).
  static Suspension& Current();
  // Makes `s` the calling thread's record.
  static void SetCurrent(const std::shared_ptr<Suspension>& s);

 private:
  static void OnSignal(int);
  void Hold();

  std::mutex mutex_;
  std::condition_variable resumed_;
  DWORD count_;
  bool running_ = false, finished_ = false;
  // Stops asked of the running thread by signal, stops its handler took,
  // and wakes given: signals of one kind pending together arrive once, so
  // the handler takes every stop asked, one after the other.
  std::atomic<unsigned> requested_{0}, served_{0};
  unsigned wakes_ = 0;
  pthread_t native_{};
  sem_t stopped_, wake_;
};

}  // namespace winlin
