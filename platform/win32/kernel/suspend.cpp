#include "win32/kernel/suspend.h"

#include <cerrno>
#include <csignal>

namespace winlin {

namespace {
thread_local std::shared_ptr<Suspension> current;

int StopSignal() { return SIGRTMIN + 5; }

// Runs `f` with the stop signal blocked, so that the thread is never
// stopped while it holds the record's lock.
template <typename F>
void WithoutStops(F f) {
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, StopSignal());
  pthread_sigmask(SIG_BLOCK, &set, &old);
  f();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void InstallHandler(void (*handler)(int)) {
  static std::once_flag once;
  std::call_once(once, [handler] {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(StopSignal(), &action, nullptr);
  });
}
}  // namespace

Suspension::Suspension(DWORD initial) : count_(initial) {
  sem_init(&stopped_, 0, 0);
  sem_init(&wake_, 0, 0);
  InstallHandler(&Suspension::OnSignal);
}

Suspension::~Suspension() {
  sem_destroy(&stopped_);
  sem_destroy(&wake_);
}

Suspension& Suspension::Current() {
  if (!current) {
    current = std::make_shared<Suspension>(0);
    current->running_ = true;
    current->native_ = pthread_self();
  }
  return *current;
}

void Suspension::SetCurrent(const std::shared_ptr<Suspension>& s) { current = s; }

void Suspension::Start() {
  WithoutStops([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    resumed_.wait(lock, [this] { return count_ == 0; });
    running_ = true;
    native_ = pthread_self();
  });
}

void Suspension::Finished() {
  WithoutStops([this] {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    // A stop sent but not taken (the signal is blocked from here on) ends
    // the suspender's wait: the thread runs none of the program's code again.
    for (unsigned n = served_; n < requested_; ++n) sem_post(&stopped_);
  });
}

// The handler of the stop signal: tells the suspender the thread is
// stopped, then waits for ResumeThread. Both calls are on semaphores,
// which signal handlers may use.
void Suspension::OnSignal(int) {
  int saved = errno;
  if (Suspension* s = current.get()) {
    while (s->served_ < s->requested_) {
      ++s->served_;
      sem_post(&s->stopped_);
      while (sem_wait(&s->wake_) != 0 && errno == EINTR) {
      }
    }
  }
  errno = saved;
}

DWORD Suspension::Suspend() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (count_ >= MAXIMUM_SUSPEND_COUNT) {
    SetLastError(ERROR_SIGNAL_REFUSED);
    return (DWORD)-1;
  }
  DWORD previous = count_++;
  if (previous != 0 || !running_ || finished_) return previous;
  if (pthread_equal(native_, pthread_self())) {
    // The thread suspends itself: it waits here until another resumes it.
    resumed_.wait(lock, [this] { return count_ == 0; });
    return previous;
  }
  ++requested_;
  pthread_kill(native_, StopSignal());
  lock.unlock();
  // Returns once the thread is stopped, as the platform's does for a
  // thread of the same process.
  while (sem_wait(&stopped_) != 0 && errno == EINTR) {
  }
  return previous;
}

DWORD Suspension::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  DWORD previous = count_;
  if (previous == 0) return 0;
  if (--count_ == 0) {
    resumed_.notify_all();
    for (; wakes_ < requested_; ++wakes_) sem_post(&wake_);
  }
  return previous;
}

}  // namespace winlin
