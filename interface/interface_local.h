#pragma once
// Helpers shared by the interface's own files.
#include <cassert>
#include <thread>

// The interface's state is the main thread's: debug builds check that every caller is the thread
// that first touched it.
inline void AssertInterfaceMainThread() {
#ifndef NDEBUG
  static const std::thread::id owner = std::this_thread::get_id();
  assert(std::this_thread::get_id() == owner && "the interface runs on the main thread only");
#endif
}
