#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/sys/sys.h"

namespace {

TEST(AutoResetEvent, PendsOnceCoalescesAndIsConsumed) {
  cSysEvent e;
  EXPECT_FALSE(e.WaitFor(0));
  e.Set();
  e.Set();  // coalesces with the first
  EXPECT_TRUE(e.WaitFor(0));
  EXPECT_FALSE(e.WaitFor(0));
  e.Set();
  EXPECT_TRUE(e.TryConsume());
  EXPECT_FALSE(e.TryConsume());
}

TEST(AutoResetEventThread, WakesOneWaiterPerSet) {
  cSysEvent go, done;
  std::atomic<int> wakes{0};
  std::thread waiter([&] {
    for (int i = 0; i < 3; ++i) {
      go.Wait();
      wakes.fetch_add(1);
      done.Set();
    }
  });
  for (int i = 1; i <= 3; ++i) {
    go.Set();
    ASSERT_TRUE(done.WaitFor(5000));
    EXPECT_EQ(wakes.load(), i);
  }
  waiter.join();
}

TEST(SysTime, CounterRunsAtTenMegahertz) {
  const u64 c0 = SysReadCounter();
  const u32 m0 = SysMillisecondsSinceStart();
  SysSleepMs(20);
  const u64 c1 = SysReadCounter();
  EXPECT_GE(c1 - c0, 20 * SYS_COUNTER_FREQUENCY / 1000);
  EXPECT_GE(SysMillisecondsSinceStart() - m0, 20u);
}

TEST(SysFolders, SaveFolderFollowsXdgThenHome) {
  const std::string home = std::getenv("HOME");
  const std::string xdg = std::getenv("XDG_DATA_HOME");
  EXPECT_EQ(SysSaveFolder(), xdg + "/Telvaro");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(SysSaveFolder(), home + "/.local/share/Telvaro");
  setenv("XDG_DATA_HOME", "relative/ignored", 1);  // not absolute: ignored
  EXPECT_EQ(SysSaveFolder(), home + "/.local/share/Telvaro");
  setenv("XDG_DATA_HOME", xdg.c_str(), 1);
}

}  // namespace
