// The software device's thread count: WINLIN_THREADS when set, else the
// CPUs the process may run on (its affinity, as nproc and taskset see it),
// no more than a cgroup's CPU quota.
#define NOMINMAX
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <string>

#include "d3d9/raster/rasterizer.h"

namespace {

using winlin::d3d9::AvailableCpus;
using winlin::d3d9::CpusOfQuota;
using winlin::d3d9::RasterThreadCount;

// Runs the test with the calling thread restricted to its first `count`
// allowed CPUs, then gives the old mask back.
class Affinity {
 public:
  explicit Affinity(int count) {
    sched_getaffinity(0, sizeof old_, &old_);
    cpu_set_t set;
    CPU_ZERO(&set);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
      if (CPU_ISSET(cpu, &old_)) {
        CPU_SET(cpu, &set);
        ++taken;
      }
    ok_ = taken == count && sched_setaffinity(0, sizeof set, &set) == 0;
  }
  ~Affinity() { sched_setaffinity(0, sizeof old_, &old_); }
  bool ok() const { return ok_; }

 private:
  cpu_set_t old_;
  bool ok_ = false;
};

TEST(ThreadCount, FollowsTheAffinityMask) {
  unsetenv("WINLIN_THREADS");
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  EXPECT_LE(AvailableCpus(), CPU_COUNT(&mine));
  {
    Affinity one(1);
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(AvailableCpus(), 1);
    EXPECT_EQ(RasterThreadCount(), 1);
  }
  if (CPU_COUNT(&mine) >= 2) {
    Affinity two(2);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(RasterThreadCount(), 2);
  }
}

TEST(ThreadCount, TheSettingWinsOverTheAffinity) {
  Affinity one(1);
  ASSERT_TRUE(one.ok());
  setenv("WINLIN_THREADS", "6", 1);
  EXPECT_EQ(RasterThreadCount(), 6);
  setenv("WINLIN_THREADS", "0", 1);  // not a count: the CPUs decide
  EXPECT_EQ(RasterThreadCount(), 1);
  unsetenv("WINLIN_THREADS");
}

TEST(ThreadCount, CgroupQuotas) {
  EXPECT_EQ(CpusOfQuota("max 100000\n"), 0);
  EXPECT_EQ(CpusOfQuota("200000 100000\n"), 2);
  EXPECT_EQ(CpusOfQuota("150000 100000"), 2);
  EXPECT_EQ(CpusOfQuota("50000 100000"), 1);
  EXPECT_EQ(CpusOfQuota("-1 100000"), 0);
  EXPECT_EQ(CpusOfQuota(""), 0);
}

}  // namespace
