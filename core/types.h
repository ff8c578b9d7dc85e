#pragma once
// The fixed-width names every module uses, and the thread slots of functions that may run off the
// main thread.
#include <cstddef>
#include <cstdint>

typedef std::uint8_t u8;
typedef std::uint16_t u16;
typedef std::uint32_t u32;
typedef std::uint64_t u64;
typedef std::int8_t i8;
typedef std::int16_t i16;
typedef std::int32_t i32;
typedef std::int64_t i64;
typedef float f32;
typedef double f64;

// A world function that may run off the main thread takes the slot of the thread that calls it and
// touches only that slot's scratch.
enum : i32 {
  THREAD_SLOT_MAIN = 0,   // the live world, main thread
  THREAD_SLOT_AI = 1,     // the computer players' snapshot, computer-player thread
  THREAD_SLOT_ROUTE = 2,  // the route thread
  THREAD_SLOT_COUNT = 3,
};
