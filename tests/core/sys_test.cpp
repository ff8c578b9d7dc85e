/*
 * Checks the platform layer: the auto-reset event, the clocks, the choice of the save folder and
 * reading a whole file up to a limit. The folder test needs HOME and XDG_DATA_HOME to be set by
 * whoever runs it, and it changes the latter for the whole process before putting it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/sys/sys.h"

namespace {

TEST(AutoResetEvent, PendsOnceCoalescesAndIsConsumed) {
  cSysEvent e;
  // A zero timeout only polls, and a successful poll uses up the signal.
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
    // Waiting for the answer before the next Set keeps the rounds apart; two Sets in a row could
    // merge into one and leave the waiter short of a wake.
    ASSERT_TRUE(done.WaitFor(5000));
    EXPECT_EQ(wakes.load(), i);
  }
  waiter.join();
}

TEST(SysTime, CounterRunsAtTenMegahertz) {
  const u64 c0 = SysReadCounter();
  // Both clocks are read before the sleep and again after it, so each span contains the full 20
  // ms: at least 200000 ticks of the counter.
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

TEST(SysWholeFile, ReadsToTheLimitAndNamesWhatWentWrong) {
  // The process id in the name keeps test runs that overlap out of each other's files.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("telvaro-sys-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  struct Case {
    const char* name;
    size_t fileBytes;  // SIZE_MAX: no file; SIZE_MAX - 1: a folder
    size_t limit;
    eSysFileRead result;
    size_t bytesRead;
  };
  const Case cases[] = {
      {"missing", SIZE_MAX, 16, SYS_FILE_READ_MISSING, 0},
      {"folder", SIZE_MAX - 1, 16, SYS_FILE_READ_FAILED, 0},
      {"empty", 0, 16, SYS_FILE_READ_OK, 0},
      {"under", 10, 16, SYS_FILE_READ_OK, 10},
      {"at_limit", 16, 16, SYS_FILE_READ_OK, 16},
      {"one_over", 17, 16, SYS_FILE_READ_TOO_LARGE, 16},
      {"large", 300000, 300000, SYS_FILE_READ_OK, 300000},  // grows past the first block
      {"large_over", 300000, 200000, SYS_FILE_READ_TOO_LARGE, 200000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (folder / c.name).string();
    // The two marker sizes stand for no file and a folder, so they must not be used as a length to
    // allocate.
    std::vector<u8> written(c.fileBytes < SIZE_MAX - 1 ? c.fileBytes : 0);
    // Consecutive bytes differ and the pattern repeats only after 256, so a block read twice or
    // shifted by a few bytes shows.
    for (size_t i = 0; i < written.size(); ++i) written[i] = u8(i * 7 + 3);
    if (c.fileBytes == SIZE_MAX - 1) {
      std::filesystem::create_directories(path);
    } else if (c.fileBytes != SIZE_MAX) {
      FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      if (!written.empty()) std::fwrite(written.data(), 1, written.size(), f);
      std::fclose(f);
    }
    std::vector<u8> read = {1, 2, 3};  // what was there before is replaced
    EXPECT_EQ(SysReadWholeFile(path.c_str(), c.limit, &read), c.result);
    // A file over the limit still hands back its first bytes, as many as the limit allows. This
    // size check also keeps the comparison below within what was written.
    ASSERT_EQ(read.size(), c.bytesRead);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), written.begin()));
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
