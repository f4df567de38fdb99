// The queue of rasterizer work and the threads that run it. Commands are
// recorded in the order the program issued them; a flush splits the
// targets into tiles and runs every tile on its own thread, each tile
// replaying all commands in order, so that blending order is kept. Draws
// with many triangles are first sorted into the tiles (in parallel, keeping
// the draw order), so that a tile sets up only the triangles that reach it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "d3d9/raster/pipeline.h"

namespace winlin::d3d9 {

// Threads for rasterizing: WINLIN_THREADS when set (1 or more), else the
// CPUs the process may run on (as nproc counts them).
int RasterThreadCount();
// The CPUs the calling thread may run on (its affinity), no more than the
// CPU quota of its cgroup where one is set.
int AvailableCpus();
// The CPUs a cgroup's "cpu.max" text allows ("200000 100000" is 2, a part
// rounds up); 0 for "max" or text that does not read.
int CpusOfQuota(const std::string& cpuMax);

class ThreadPool {
 public:
  explicit ThreadPool(int threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Runs job(i) for i in [0, count) on all threads (the caller's included)
  // and returns when every job is done.
  void Run(int count, const std::function<void(int)>& job);
  int threads() const { return int(workers_.size()) + 1; }

 private:
  void WorkerLoop();
  void Work();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* job_ = nullptr;
  int count_ = 0;
  int next_ = 0;
  int busy_ = 0;
  unsigned generation_ = 0;
  bool stop_ = false;
};

class Rasterizer {
 public:
  explicit Rasterizer(int threads);

  void Submit(ClearCommand command);
  void Submit(DrawCommand command);
  // Runs everything queued and waits for it.
  void Flush();
  // Flushes so far.
  uint64_t flushes() const { return flushes_; }
  bool empty() const { return commands_.empty(); }
  size_t queuedBytes() const { return queuedBytes_; }
  int threads() const { return pool_.threads(); }
  // The threads, for work between flushes (the vertex stage).
  ThreadPool& pool() { return pool_; }

 private:
  using Command = std::variant<ClearCommand, DrawCommand>;
  void MarkTargets(const RenderTargets& targets);

  ThreadPool pool_;
  std::vector<Command> commands_;
  std::vector<MemoryPtr> written_;
  size_t queuedBytes_ = 0;
  uint64_t flushes_ = 0;
  uint32_t width_ = 0, height_ = 0;
};

}  // namespace winlin::d3d9
