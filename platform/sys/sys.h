#pragma once
// The operating-system services the game uses: time, threads and their wake-ups, the per-thread
// random generator, the program folder and the save folder, and whole-file reads.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/types.h"

// --- Time -------------------------------------------------------------------------------------
// A 10 MHz counter from the monotonic clock; the game uses its low 32 bits, which wrap every
// seven minutes.
constexpr u64 SYS_COUNTER_FREQUENCY = 10000000;
u64 SysReadCounter();
// A fixed-step counter for headless runs: once set, SysReadCounter returns a value that moves only
// by SysAdvanceFixedCounter, so every frame of a scripted run takes the same game time.
void SysUseFixedCounter(bool on);
void SysAdvanceFixedCounter(u32 ms);
// Milliseconds since the process started (the multimedia timer of old).
u32 SysMillisecondsSinceStart();
void SysSleepMs(u32 ms);

// --- Auto-reset event --------------------------------------------------------------------------
// A Set with no waiter stays pending once; repeated Sets coalesce; a Wait consumes it.
class cSysEvent {
 public:
  void Set();
  void Wait();
  // Returns true when the event was signalled within ms milliseconds (and consumes it).
  bool WaitFor(u32 ms);
  // Consumes a pending signal without waiting.
  bool TryConsume();

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Cond;
  bool m_bSignalled = false;
};

// --- Mutex ------------------------------------------------------------------------------------
class cSysMutex {
 public:
  void Lock() { m_Mutex.lock(); }
  bool TryLock() { return m_Mutex.try_lock(); }
  // Waits at most ms milliseconds for the lock.
  bool LockFor(u32 ms) { return m_Mutex.try_lock_for(std::chrono::milliseconds(ms)); }
  void Unlock() { m_Mutex.unlock(); }

 private:
  std::timed_mutex m_Mutex;
};

// --- Threads ----------------------------------------------------------------------------------
class cSysThread {
 public:
  cSysThread() = default;
  cSysThread(const cSysThread&) = delete;
  cSysThread& operator=(const cSysThread&) = delete;
  ~cSysThread();
  // Starts body on a new thread; false when the system refuses to create one.
  bool Start(std::function<void()> body);
  bool IsRunning() const { return m_Thread.joinable(); }
  void Join();
  // Lets the thread run on alone; it ends with the process.
  void Detach();

 private:
  std::thread m_Thread;
};

// --- Per-thread 15-bit generator ----------------------------------------------------------------
// state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF; every thread starts from seed 1.
i32 SysRand();
void SysSrand(u32 seed);

// --- Folders ----------------------------------------------------------------------------------
// The folder that holds the executable, without a trailing slash.
const std::string& SysProgramFolder();
// "\" and runs of "/" become one "/"; the case stays as it is.
std::string SysNormalisePath(const char* path);
// A game path text made absolute: relative paths are taken from the program folder.
std::string SysResolveDataPath(const char* path);
// $XDG_DATA_HOME/Telvaro, else ~/.local/share/Telvaro (HOME from the password database when unset).
std::string SysSaveFolder();
// Creates the folder and its parents; true when it exists afterwards.
bool SysEnsureFolder(const std::string& path);

// --- Whole files ------------------------------------------------------------------------------
enum eSysFileRead : u8 {
  SYS_FILE_READ_OK,
  SYS_FILE_READ_MISSING,    // it cannot be opened
  SYS_FILE_READ_TOO_LARGE,  // it holds more than the limit; the first maxBytes bytes were read
  SYS_FILE_READ_FAILED,     // the system reported an error while reading (a folder, a device fault)
};
// Reads the file at path (taken as it stands) into out, at most maxBytes of it.
eSysFileRead SysReadWholeFile(const char* path, size_t maxBytes, std::vector<u8>* out);
