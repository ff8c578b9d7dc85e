/*
 * Implements the time, thread, random-number, folder and file services on POSIX calls and the C++
 * standard library. Both clock functions read one monotonic source, but the tick counter can be
 * switched to a stored value that stands still until it is advanced. Path text goes through one
 * slash clean-up on its way to a data or save path.
 */
#include "platform/sys/sys.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

u64 MonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return u64(ts.tv_sec) * 1000000000ull + u64(ts.tv_nsec);
}

const u64 g_nStartNanoseconds = MonotonicNanoseconds();

thread_local u32 t_nRandState = 1;

}  // namespace

namespace {
std::atomic<bool> s_bFixedCounter{false};
std::atomic<u64> s_nFixedCounter{0};
}  // namespace

u64 SysReadCounter() {
  if (s_bFixedCounter.load(std::memory_order_relaxed)) return s_nFixedCounter.load(std::memory_order_relaxed);
  return MonotonicNanoseconds() / 100;
}

// Starts from the live reading, so the counter does not fall back to 0; switching it on again
// takes a new reading.
void SysUseFixedCounter(bool on) {
  if (on) s_nFixedCounter.store(MonotonicNanoseconds() / 100, std::memory_order_relaxed);
  s_bFixedCounter.store(on, std::memory_order_relaxed);
}

// One millisecond is 10000 ticks, so 16 ms adds 160000. Widening to u64 before the multiplication
// keeps large steps from wrapping at 32 bits.
void SysAdvanceFixedCounter(u32 ms) {
  s_nFixedCounter.fetch_add(u64(ms) * (SYS_COUNTER_FREQUENCY / 1000), std::memory_order_relaxed);
}

u32 SysMillisecondsSinceStart() { return u32((MonotonicNanoseconds() - g_nStartNanoseconds) / 1000000ull); }

void SysSleepMs(u32 ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void cSysEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bSignalled = true;
  }
  // Notified after the lock is released, so the woken thread does not run straight into a held
  // mutex.
  m_Cond.notify_one();
}

void cSysEvent::Wait() {
  std::unique_lock<std::mutex> lock(m_Mutex);
  // The predicate covers a Set that came before the Wait, and wake-ups without a Set.
  m_Cond.wait(lock, [this] { return m_bSignalled; });
  m_bSignalled = false;
}

bool cSysEvent::WaitFor(u32 ms) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  if (!m_Cond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bSignalled; })) return false;
  m_bSignalled = false;
  return true;
}

bool cSysEvent::TryConsume() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  const bool was = m_bSignalled;
  m_bSignalled = false;
  return was;
}

cSysThread::~cSysThread() {
  // A thread still joinable here would terminate the process; let it end with the process instead.
  if (m_Thread.joinable()) m_Thread.detach();
}

bool cSysThread::Start(std::function<void()> body) {
  // Assigning over a joinable std::thread ends the process. A finished body still counts as
  // joinable until Join or Detach.
  if (m_Thread.joinable()) return false;
  try {
    m_Thread = std::thread(std::move(body));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void cSysThread::Join() {
  // A thread that joined itself would wait for its own end, so a call from the body does nothing.
  if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id()) m_Thread.join();
}

void cSysThread::Detach() {
  if (m_Thread.joinable()) m_Thread.detach();
}

i32 SysRand() {
  // From seed 1 the state becomes 2745024, and its upper half gives 41.
  t_nRandState = t_nRandState * 214013u + 2531011u;
  return i32((t_nRandState >> 16) & 0x7FFF);
}

void SysSrand(u32 seed) { t_nRandState = seed; }

const std::string& SysProgramFolder() {
  static const std::string folder = [] {
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so one byte of the buffer is kept for it.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return std::string(".");
    buf[n] = 0;
    std::string path(buf);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string(".");
    if (slash == 0) return std::string("/");
    return path.substr(0, slash);
  }();
  return folder;
}

std::string SysNormalisePath(const char* path) {
  std::string out;
  if (path == nullptr) return out;
  for (const char* p = path; *p; ++p) {
    const char c = (*p == '\\') ? '/' : *p;
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return out;
}

std::string SysResolveDataPath(const char* path) {
  std::string norm = SysNormalisePath(path);
  if (!norm.empty() && norm[0] == '/') return norm;
  while (norm.rfind("./", 0) == 0) norm.erase(0, 2);
  const std::string& folder = SysProgramFolder();
  if (folder == "/") return "/" + norm;
  return folder + "/" + norm;
}

std::string SysSaveFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return SysNormalisePath(xdg) + "/Telvaro";
  const char* home = std::getenv("HOME");
  std::string base;
  if (home != nullptr && home[0] != 0) {
    base = home;
  } else {
    const passwd* pw = getpwuid(getuid());
    base = (pw != nullptr && pw->pw_dir != nullptr) ? pw->pw_dir : "/tmp";
  }
  return SysNormalisePath((base + "/.local/share").c_str()) + "/Telvaro";
}

bool SysEnsureFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // create_directories returns false for a folder that was already there, so the answer comes from
  // this test.
  return std::filesystem::is_directory(path, ec);
}

eSysFileRead SysReadWholeFile(const char* path, size_t maxBytes, std::vector<u8>* out) {
  out->clear();
  if (path == nullptr) return SYS_FILE_READ_MISSING;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return SYS_FILE_READ_MISSING;
  // The size is only a hint for the first allocation: the file is read to its end as it is now.
  struct stat st {};
  const size_t hint = fstat(fileno(f), &st) == 0 && st.st_size > 0 ? size_t(st.st_size) : 0;
  std::vector<u8>& data = *out;
  // The extra byte tells a file of exactly maxBytes from a longer one: with a limit of 100, a
  // 150-byte file fills 101 bytes, is reported as too large and is cut to 100.
  data.resize(std::min(hint, maxBytes) + 1);
  size_t n = 0;
  eSysFileRead result = SYS_FILE_READ_OK;
  for (;;) {
    if (n == data.size()) {
      if (n > maxBytes) {
        result = SYS_FILE_READ_TOO_LARGE;
        break;
      }
      data.resize(std::min(std::max<size_t>(n * 2, 65536), maxBytes + 1));
    }
    const size_t got = std::fread(data.data() + n, 1, data.size() - n, f);
    n += got;
    // A full buffer goes round again to grow or hit the limit; a short read ends the loop at end
    // of file or on an error.
    if (got == 0 || n < data.size()) {
      if (std::ferror(f)) result = SYS_FILE_READ_FAILED;
      if (std::ferror(f) || std::feof(f)) break;
    }
  }
  std::fclose(f);
  if (result == SYS_FILE_READ_FAILED) {
    data.clear();
  } else {
    data.resize(std::min(n, maxBytes));
  }
  return result;
}
