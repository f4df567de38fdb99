/*
 * Chooses a thread count from the CPUs and cgroup limits, runs numbered jobs on a pool, and turns
 * queued clears and draws into pixels. Submit stores a command, notes which surfaces it will write
 * and grows the area to cover; the drawing waits for Flush. Flush cuts that area into tiles, sorts
 * the larger draws into them with one pool run, replays the queue per tile with a second, then
 * marks the surfaces as changed and empties the queue. The second run reads the sorted lists
 * without a lock, so the first must have returned.
 */
#include "d3d9/raster/rasterizer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sched.h>

#include "d3d9/raster/tile.h"

namespace winlin::d3d9 {

int CpusOfQuota(const std::string& cpuMax) {
  // "max 100000" (no limit) or "<quota> <period>" in microseconds.
  long long quota = 0, period = 0;
  // Text starting with "max" gives no first number, and a quota of -1 fails the range test, so
  // both come out as no limit.
  if (std::sscanf(cpuMax.c_str(), "%lld %lld", &quota, &period) != 2 || quota <= 0 || period <= 0) return 0;
  // Adding period - 1 before dividing rounds up: 150000 of 100000 gives 249999 / 100000 = 2 CPUs.
  return int(std::max(1LL, (quota + period - 1) / period));
}

namespace {

std::string ReadSmallFile(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char buffer[256];
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    text.assign(buffer, n);
    std::fclose(f);
  }
  return text;
}

// The smallest CPU quota set on a group or the groups above it, with the
// quota read from the group's folder; 0 when none is set.
template <typename QuotaOf>
int SmallestQuota(std::string path, QuotaOf quotaOf) {
  int best = 0;
  // Walks up to the root, because a limit on a parent group also binds its children: /a/b is asked
  // as /a/b, /a and /.
  for (;;) {
    int n = quotaOf(path);
    if (n > 0 && (best == 0 || n < best)) best = n;
    if (path.empty() || path == "/") break;
    size_t slash = path.rfind('/');
    path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  }
  return best;
}

// The CPU quota of the process's cgroup (version 2, or the "cpu"
// controller of version 1); 0 when none is set.
int CgroupCpus() {
  std::string self = ReadSmallFile("/proc/self/cgroup");
  int best = 0;
  size_t start = 0;
  while (start < self.size()) {
    size_t end = self.find('\n', start);
    if (end == std::string::npos) end = self.size();
    std::string line = self.substr(start, end - start);
    start = end + 1;
    // A line has the form id:controllers:path, so "4:cpu,cpuacct:/app" splits at its first two
    // colons; a line with fewer is skipped.
    size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    // The added commas make the search match a whole name: ",cpu,cpuacct," contains ",cpu," while
    // ",cpuset," does not.
    std::string controllers = "," + line.substr(a + 1, b - a - 1) + ",", path = line.substr(b + 1);
    int n = 0;
    if (line.compare(0, 3, "0::") == 0) {
      n = SmallestQuota(path, [](const std::string& p) {
        return CpusOfQuota(ReadSmallFile("/sys/fs/cgroup" + p + "/cpu.max"));
      });
    } else if (controllers.find(",cpu,") != std::string::npos) {
      n = SmallestQuota(path, [&](const std::string& p) {
        for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
          std::string dir = std::string(mount) + (p == "/" ? "" : p);
          std::string quota = ReadSmallFile(dir + "/cpu.cfs_quota_us");
          if (quota.empty()) continue;
          // Joins the two version 1 files into the "quota period" form of cpu.max, so that
          // CpusOfQuota can read both versions.
          std::string both = quota.substr(0, quota.find('\n')) + " " + ReadSmallFile(dir + "/cpu.cfs_period_us");
          return CpusOfQuota(both);
        }
        return 0;
      });
    }
    // Zero stands for "none found", so it must not win the comparison; among real quotas the
    // tightest counts.
    if (n > 0 && (best == 0 || n < best)) best = n;
  }
  return best;
}

}  // namespace

int AvailableCpus() {
  int n = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  // A failed affinity call leaves n at 0, which leads to the hardware count and, if that is
  // unknown too, to 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
  if (n <= 0) n = int(std::thread::hardware_concurrency());
  if (n <= 0) n = 1;
  int quota = CgroupCpus();
  if (quota > 0) n = std::min(n, quota);
  return n;
}

int RasterThreadCount() {
  if (const char* value = std::getenv("WINLIN_THREADS")) {
    int n = std::atoi(value);
    // atoi gives 0 for text that is not a number, so such a value falls through to the CPU count.
    if (n >= 1) return std::min(n, 256);
  }
  return std::min(AvailableCpus(), 256);
}

ThreadPool::ThreadPool(int threads) {
  // Starts at 1 because the thread that calls Run works too: a pool of 4 has 3 workers, a pool of
  // 1 has none.
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so that a worker between testing its condition and going to sleep cannot
    // miss the wake-up.
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ThreadPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (next_ < count_) {
    // Indices are handed out under the lock, one at a time, so no two threads get the same one and
    // a slow job does not hold back the rest. The lock is released while the job runs.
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
    // Comparing generations instead of waiting for a bare signal means a worker still busy when
    // Run notifies finds the new work on its next test, and a spurious wake-up goes back to sleep.
    wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    // Counted in the same locked section that saw the new generation, so Run cannot find busy_ at
    // 0 while this worker is about to take an index.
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
    // Job, count, next index and generation change together under the lock, so a worker waking
    // late sees one complete run. The fields hold a single run: a job must not call Run on its own
    // pool, nor may two threads call it at once.
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    count_ = count;
    next_ = 0;
    ++generation_;
  }
  wake_.notify_all();
  Work();
  std::unique_lock<std::mutex> lock(mutex_);
  // Indices running out is not enough, since a worker may still be inside its last job; busy_
  // covers that. The caller's job object must outlive those calls, as job_ is just a pointer to
  // it.
  done_.wait(lock, [&] { return busy_ == 0 && next_ >= count_; });
  job_ = nullptr;
  // With a count of 0, a worker that wakes after the run has ended finds no index to take and does
  // not touch the cleared job_.
  count_ = 0;
}

Rasterizer::Rasterizer(int threads) : pool_(std::max(1, threads)) {}

void Rasterizer::MarkTargets(const RenderTargets& targets) {
  for (const MemoryPtr& m : targets.color) {
    // pendingWrite doubles as the "already listed" mark, so a surface used by many commands enters
    // written_ once until Flush clears the flag.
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
  // Sizes are read before the move on the next line, which would leave the vectors empty.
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

namespace {

// Draws with this many triangles are sorted into the tiles first, so that a
// tile sets up only the triangles that reach it; the sorting runs on chunks
// of a draw's triangles in parallel.
constexpr size_t kBinMinTriangles = 16;
constexpr uint32_t kBinChunk = 4096;

struct TileGrid {
  int size, tilesX, tilesY;
  int count() const { return tilesX * tilesY; }
};

// The triangles [first, last) of one draw, per tile: tile t's are
// triangles[start[t]] .. triangles[start[t + 1] - 1], in draw order.
struct BinnedChunk {
  const DrawCommand* draw;
  uint32_t first, last;
  std::vector<uint32_t> start;
  std::vector<uint32_t> triangles;
};

void BinChunk(const TileGrid& grid, BinnedChunk* chunk) {
  const DrawCommand& draw = *chunk->draw;
  const RECT& clip = draw.state->clip;
  const int stride = draw.Stride();
  const float* vertices = draw.vertices.data();
  const uint32_t* idx = draw.indices.data();
  // One extra entry: tile t is counted in start[t + 1], so the running sum below turns counts into
  // start positions. Counts of 2, 0 and 3 become 0, 2, 2, 5.
  chunk->start.assign(size_t(grid.count()) + 1, 0);
  // Each triangle's tiles, then the count per tile, then the places.
  struct Range {
    int tx0, ty0, tx1, ty1;
  };
  std::vector<Range> ranges(chunk->last - chunk->first);
  for (uint32_t tri = chunk->first; tri < chunk->last; ++tri) {
    const uint32_t* i = idx + 3 * size_t(tri);
    Range& r = ranges[tri - chunk->first];
    if (!TriangleTiles(vertices + size_t(i[0]) * stride, vertices + size_t(i[1]) * stride,
                       vertices + size_t(i[2]) * stride, draw.state->cull, draw.noCull, clip, grid.size, grid.tilesX,
                       grid.tilesY, &r.tx0, &r.ty0, &r.tx1, &r.ty1)) {
      // A range ending before it begins makes the loops of both passes skip this triangle.
      r = {0, 0, -1, -1};
      continue;
    }
    for (int ty = r.ty0; ty <= r.ty1; ++ty)
      for (int tx = r.tx0; tx <= r.tx1; ++tx) ++chunk->start[size_t(ty) * grid.tilesX + tx + 1];
  }
  for (int t = 0; t < grid.count(); ++t) chunk->start[size_t(t) + 1] += chunk->start[size_t(t)];
  chunk->triangles.resize(chunk->start.back());
  // A moving copy of the start positions; filling in rising triangle order keeps the draw order
  // within a tile.
  std::vector<uint32_t> next(chunk->start.begin(), chunk->start.end() - 1);
  for (uint32_t tri = chunk->first; tri < chunk->last; ++tri) {
    const Range& r = ranges[tri - chunk->first];
    for (int ty = r.ty0; ty <= r.ty1; ++ty)
      for (int tx = r.tx0; tx <= r.tx1; ++tx) chunk->triangles[next[size_t(ty) * grid.tilesX + tx]++] = tri;
  }
}

constexpr size_t kPrefetchAhead = 4;

void Prefetch(const DrawCommand& draw) {
  __builtin_prefetch(draw.vertices.data());
  __builtin_prefetch(draw.indices.data());
  if (const PixelConstants* constants = draw.constants.get()) {
    __builtin_prefetch(constants);
    __builtin_prefetch(constants->f.data());
  }
}

}  // namespace

void Rasterizer::Flush() {
  if (commands_.empty()) return;
  ++flushes_;
  // Smaller tiles when the large ones would leave threads idle at the end.
  int size = kTileSize;
  // Both sides round up: 100 by 130 pixels at size 64 give 2 * 3 = 6 tiles. For 2 threads that is
  // below 16, so the size is halved to 32, giving 4 * 5 = 20, as far as kMinTileSize allows.
  auto tiles = [&](int s) { return int((width_ + s - 1) / s) * int((height_ + s - 1) / s); };
  while (size > kMinTileSize && pool_.threads() > 1 && tiles(size) < 8 * pool_.threads()) size /= 2;
  const TileGrid grid{size, int((width_ + size - 1) / size), int((height_ + size - 1) / size)};

  // Large draws into the tiles, each draw's chunks listed in order.
  std::vector<BinnedChunk> chunks;
  std::vector<std::pair<size_t, size_t>> drawChunks(commands_.size(), {0, 0});  // first chunk, count
  for (size_t c = 0; c < commands_.size(); ++c) {
    const auto* draw = std::get_if<DrawCommand>(&commands_[c]);
    // Clears and small draws keep a chunk count of 0, which the tile job reads as "not sorted".
    if (!draw || draw->indices.size() / 3 < kBinMinTriangles) continue;
    uint32_t triangles = uint32_t(draw->indices.size() / 3);
    // 5000 triangles give (5000 + 4095) / 4096 = 2 chunks: 0 to 4095 and 4096 to 4999.
    drawChunks[c] = {chunks.size(), (triangles + kBinChunk - 1) / kBinChunk};
    for (uint32_t first = 0; first < triangles; first += kBinChunk)
      chunks.push_back({draw, first, std::min(triangles, first + kBinChunk), {}, {}});
  }
  // Each job writes one chunk of its own, and the list is complete before the run starts, so the
  // chunk pointers stay valid without a lock.
  if (!chunks.empty()) pool_.Run(int(chunks.size()), [&](int i) { BinChunk(grid, &chunks[size_t(i)]); });

  // The tiles with the most triangles first, so that no long tile is left
  // to start when the others are done.
  std::vector<int> order(size_t(grid.count()));
  for (int t = 0; t < grid.count(); ++t) order[size_t(t)] = t;
  if (!chunks.empty() && pool_.threads() > 1) {
    std::vector<uint32_t> load(size_t(grid.count()), 0);
    for (const BinnedChunk& chunk : chunks)
      for (size_t t = 0; t < load.size(); ++t) load[t] += chunk.start[t + 1] - chunk.start[t];
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return load[size_t(a)] > load[size_t(b)]; });
  }

  std::function<void(int)> job = [&](int position) {
    const int index = order[size_t(position)];
    TileRect tile;
    // Tile 7 in a grid 3 wide at size 32 is column 1, row 2, so it starts at x 32, y 64.
    tile.x0 = (index % grid.tilesX) * size;
    tile.y0 = (index / grid.tilesX) * size;
    tile.x1 = tile.x0 + size;
    tile.y1 = tile.y0 + size;
    std::vector<TriangleSpan> spans;
    // Consecutive MAX or MIN draws into one target keep the tile's values
    // in floating point until the chain ends.
    thread_local ColorChain chain;
    for (size_t c = 0; c < commands_.size(); ++c) {
      const Command& command = commands_[c];
      // Every tile reads every command: a long queue of small draws is far
      // larger than the caches, so the data of the draws a little ahead is
      // fetched while this one runs.
      if (c + kPrefetchAhead < commands_.size())
        if (const auto* ahead = std::get_if<DrawCommand>(&commands_[c + kPrefetchAhead])) Prefetch(*ahead);
      if (const auto* draw = std::get_if<DrawCommand>(&command)) {
        // A draw may end one chain and start another, so the old one is finished before the new
        // one is considered.
        if (chain.active() && !chain.Continues(*draw)) chain.Finish();
        if (!chain.active() && ColorChain::Takes(*draw)) chain.Begin(*draw, tile);
        ColorChain* keep = chain.active() ? &chain : nullptr;
        auto [first, count] = drawChunks[c];
        // An unsorted draw goes to the tile whole, without a triangle list.
        if (!count) {
          DrawTile(*draw, tile, nullptr, 0, keep);
          continue;
        }
        spans.clear();
        for (size_t k = first; k < first + count; ++k) {
          const BinnedChunk& chunk = chunks[k];
          uint32_t begin = chunk.start[size_t(index)], end = chunk.start[size_t(index) + 1];
          if (end > begin) spans.push_back({chunk.triangles.data() + begin, end - begin});
        }
        if (!spans.empty()) DrawTile(*draw, tile, spans.data(), int(spans.size()), keep);
      } else {
        if (chain.active()) chain.Finish();
        ClearTile(std::get<ClearCommand>(command), tile);
      }
    }
    // The chain is kept per thread and outlives this call, so it must be ended here, before the
    // thread takes another tile.
    if (chain.active()) chain.Finish();
  };
  pool_.Run(grid.count(), job);
  commands_.clear();
  for (const MemoryPtr& m : written_) {
    // Cleared after all tiles are done, so that the next Submit lists the surface again.
    m->pendingWrite = false;
    m->MarkChanged();
  }
  written_.clear();
  queuedBytes_ = 0;
  width_ = height_ = 0;
}

}  // namespace winlin::d3d9
