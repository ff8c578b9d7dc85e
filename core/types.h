#pragma once
// The fixed-width names every module uses, and the thread slots of functions that may run off the
// main thread.
#include "platform/types.h"

// A world function that may run off the main thread takes the slot of the thread that calls it and
// touches only that slot's scratch.
enum : i32 {
  THREAD_SLOT_MAIN = 0,   // the live world, main thread
  THREAD_SLOT_AI = 1,     // the computer players' snapshot, computer-player thread
  THREAD_SLOT_ROUTE = 2,  // the route thread
  // The helpers of the computer players' strategic-point rebuild, one slot each.
  THREAD_SLOT_AI_HELPER_FIRST = 3,
  AI_HELPER_THREAD_MAX = 6,
  THREAD_SLOT_COUNT = THREAD_SLOT_AI_HELPER_FIRST + AI_HELPER_THREAD_MAX,
};
