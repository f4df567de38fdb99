#include "d3d9/raster/rasterizer.h"

#include <algorithm>
#include <cstdlib>

#include "d3d9/raster/tile.h"

namespace winlin::d3d9 {

int RasterThreadCount() {
  if (const char* value = std::getenv("WINLIN_THREADS")) {
    int n = std::atoi(value);
    if (n >= 1) return std::min(n, 256);
  }
  unsigned n = std::thread::hardware_concurrency();
  return n ? int(std::min(n, 256u)) : 1;
}

ThreadPool::ThreadPool(int threads) {
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ThreadPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (next_ < count_) {
    int i = next_++;
    const std::function<void(int)>* job = job_;
    lock.unlock();
    (*job)(i);
    lock.lock();
  }
}

void ThreadPool::WorkerLoop() {
  unsigned seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    ++busy_;
    lock.unlock();
    Work();
    lock.lock();
    if (--busy_ == 0) done_.notify_all();
  }
}

void ThreadPool::Run(int count, const std::function<void(int)>& job) {
  if (count <= 0) return;
  if (workers_.empty() || count == 1) {
    for (int i = 0; i < count; ++i) job(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    count_ = count;
    next_ = 0;
    ++generation_;
  }
  wake_.notify_all();
  Work();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0 && next_ >= count_; });
  job_ = nullptr;
  count_ = 0;
}

Rasterizer::Rasterizer(int threads) : pool_(std::max(1, threads)) {}

void Rasterizer::MarkTargets(const RenderTargets& targets) {
  for (const MemoryPtr& m : targets.color) {
    if (m && !m->pendingWrite) {
      m->pendingWrite = true;
      written_.push_back(m);
    }
  }
  if (targets.depth && !targets.depth->pendingWrite) {
    targets.depth->pendingWrite = true;
    written_.push_back(targets.depth);
  }
  width_ = std::max(width_, targets.width);
  height_ = std::max(height_, targets.height);
}

void Rasterizer::Submit(ClearCommand command) {
  if (command.rects.empty()) return;
  MarkTargets(command.targets);
  queuedBytes_ += sizeof(ClearCommand) + command.rects.size() * sizeof(RECT);
  commands_.emplace_back(std::move(command));
}

void Rasterizer::Submit(DrawCommand command) {
  if (command.indices.empty()) return;
  MarkTargets(command.targets);
  queuedBytes_ += sizeof(DrawCommand) + command.vertices.size() * sizeof(float) +
                  command.indices.size() * sizeof(uint32_t);
  commands_.emplace_back(std::move(command));
}

void Rasterizer::Flush() {
  if (commands_.empty()) return;
  // Smaller tiles when the large ones would leave threads idle at the end.
  int size = kTileSize;
  auto tiles = [&](int s) { return int((width_ + s - 1) / s) * int((height_ + s - 1) / s); };
  while (size > kMinTileSize && pool_.threads() > 1 && tiles(size) < 8 * pool_.threads()) size /= 2;
  int tilesX = int((width_ + size - 1) / size), tilesY = int((height_ + size - 1) / size);
  std::function<void(int)> job = [&](int index) {
    TileRect tile;
    tile.x0 = (index % tilesX) * size;
    tile.y0 = (index / tilesX) * size;
    tile.x1 = tile.x0 + size;
    tile.y1 = tile.y0 + size;
    for (const Command& command : commands_) {
      if (const auto* draw = std::get_if<DrawCommand>(&command))
        DrawTile(*draw, tile);
      else
        ClearTile(std::get<ClearCommand>(command), tile);
    }
  };
  pool_.Run(tilesX * tilesY, job);
  commands_.clear();
  for (const MemoryPtr& m : written_) m->pendingWrite = false;
  written_.clear();
  queuedBytes_ = 0;
  width_ = height_ = 0;
}

}  // namespace winlin::d3d9
