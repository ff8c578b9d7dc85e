#include "core/clocks.h"

#include <type_traits>

#include "core/field_codec.h"
#include "platform/sys/sys.h"

cClock g_GameClock = {};
cClock g_RealClock = {};
u32 g_nPerfFrequency = 0;
f32 g_fSmoothedFrameTime = 0.05f;
f32 g_afFrameTimeRing[FRAME_TIME_RING_COUNT] = {};

namespace {
u32 g_nLastCounter = 0;
// Counter counts of the last tick that did not make a whole millisecond; carried to the next tick
// so that short frames do not make the clocks run slow or stand still.
u32 g_nCounterCarry = 0;
cClock g_GameClockSnapshot = {};
cClock g_RealClockSnapshot = {};

// A clock's record, in file order, starting at the given offset of its block.
template <class V> constexpr void VisitClockAt(V& v, u32 at, cClock& c) {
  v.Field(at + 0, c.frameCount);
  v.Field(at + 4, c.timeMs);
  v.Field(at + 8, c.prevTimeMs);
  v.Field(at + 12, c.dtMs);
  v.Field(at + 16, c.dtSeconds);
}
template <class V> constexpr void VisitClock(V& v, cClock& c) { VisitClockAt(v, 0, c); }
static_assert(MeasureFields(VisitClock<cFieldSizer>) == CLOCK_RECORD_BYTES,
              "clock record fields must add up to the record");

// The save-game block: the game clock, the real clock, then the frame-time ring.
struct cClocksBlock {
  cClock game;
  cClock real;
  f32 frameTimes[FRAME_TIME_RING_COUNT];
};
template <class V> constexpr void VisitClocksBlock(V& v, cClocksBlock& b) {
  VisitClockAt(v, 0, b.game);
  VisitClockAt(v, CLOCK_RECORD_BYTES, b.real);
  v.Field(2 * CLOCK_RECORD_BYTES, b.frameTimes);
}
static_assert(MeasureFields(VisitClocksBlock<cFieldSizer>) == CLOCKS_SAVE_BLOCK_BYTES,
              "clocks block fields must add up to the block");

// Passes over the decoded block: every f32 in it is a time in seconds, finite and not negative.
struct cSecondsCheck {
  bool m_bOk = true;
  static constexpr bool IsSeconds(f32 v) { return v >= 0.0f && v <= 1.0e6f; }
  template <class T> void Field(u32, T& v) {
    if constexpr (std::is_same_v<T, f32>) m_bOk = m_bOk && IsSeconds(v);
  }
  template <class T, size_t N> void Field(u32 at, T (&a)[N]) {
    for (T& v : a) Field(at, v);
  }
  void Zero(u32, u32) {}
};

cClocksBlock GatherClocksBlock() {
  cClocksBlock b{g_GameClock, g_RealClock, {}};
  for (u32 i = 0; i < FRAME_TIME_RING_COUNT; ++i) b.frameTimes[i] = g_afFrameTimeRing[i];
  return b;
}

cClocksBlock ReadClocksBlock(const u8 in[CLOCKS_SAVE_BLOCK_BYTES]) {
  cClocksBlock b{};
  cFieldReader r{in};
  VisitClocksBlock(r, b);
  return b;
}
}  // namespace

void cClock::Advance(u32 ms) {
  frameCount += 1;
  prevTimeMs = timeMs;
  timeMs += ms;
  dtMs = ms <= 1 ? 1 : ms;
  dtSeconds = f32(dtMs) * 0.001f;
}

void InitPerformanceFrequency() { g_nPerfFrequency = u32(SYS_COUNTER_FREQUENCY & 0xFFFFFFFFu); }

void InitClocks() {
  g_GameClock = cClock{};
  g_RealClock = cClock{};
  g_nLastCounter = u32(SysReadCounter());
  g_nCounterCarry = 0;
}

void TickClocksAt(u32 counterLow, bool gamePaused) {
  // Below 1000 counts a second a millisecond would be less than one count: take one count per ms.
  const u32 countsPerMs = g_nPerfFrequency >= 1000 ? g_nPerfFrequency / 1000 : 1;
  const u64 counts = u64(u32(counterLow - g_nLastCounter)) + g_nCounterCarry;
  g_nLastCounter = counterLow;
  u64 elapsedMs = counts / countsPerMs;
  g_nCounterCarry = u32(counts % countsPerMs);
  if (elapsedMs >= CLOCK_STEP_CAP_MS) {
    elapsedMs = CLOCK_STEP_CAP_MS;
    g_nCounterCarry = 0;
  }
  const u32 step = u32(elapsedMs);

  g_RealClock.Advance(step);
  g_afFrameTimeRing[g_RealClock.frameCount % FRAME_TIME_RING_COUNT] = g_RealClock.dtSeconds;
  if (gamePaused) {
    // A paused frame crosses no threshold: the previous time equals the time.
    g_GameClock.prevTimeMs = g_GameClock.timeMs;
    g_GameClock.dtMs = 0;
    g_GameClock.dtSeconds = 0.0f;
  } else {
    g_GameClock.Advance(step);
  }
  g_fSmoothedFrameTime = GetSmoothedFrameTime();
}

f32 GetSmoothedFrameTime() {
  f32 sum = 0.0f, largest = 0.0f, smallest = 999.9f;
  for (u32 i = 0; i < FRAME_TIME_RING_COUNT; ++i) {
    const f32 v = g_afFrameTimeRing[i];
    sum += v;
    if (v > largest) largest = v;
    if (v < smallest) smallest = v;
  }
  return (sum - largest - smallest) * 0.125f;
}

void ResetFrameTimeRing() {
  for (u32 i = 0; i < FRAME_TIME_RING_COUNT; ++i) g_afFrameTimeRing[i] = 0.05f;
  g_fSmoothedFrameTime = 0.05f;
}

void SnapshotClocks() {
  g_GameClockSnapshot = g_GameClock;
  g_RealClockSnapshot = g_RealClock;
}

u32 RestoreClocks(bool alsoRealClock) {
  const u32 shift = g_GameClockSnapshot.timeMs - g_GameClock.timeMs;
  g_GameClock = g_GameClockSnapshot;
  if (alsoRealClock) g_RealClock = g_RealClockSnapshot;
  return shift;
}

void EncodeClocksBlock(u8 out[CLOCKS_SAVE_BLOCK_BYTES]) {
  cClocksBlock b = GatherClocksBlock();
  cFieldWriter w{out};
  VisitClocksBlock(w, b);
}

void DecodeClocksBlock(const u8 in[CLOCKS_SAVE_BLOCK_BYTES]) {
  const cClocksBlock b = ReadClocksBlock(in);
  g_GameClock = b.game;
  g_RealClock = b.real;
  for (u32 i = 0; i < FRAME_TIME_RING_COUNT; ++i) g_afFrameTimeRing[i] = b.frameTimes[i];
}

bool IsClocksBlockValid(const u8 in[CLOCKS_SAVE_BLOCK_BYTES]) {
  // Frame times are finite and not negative; a damaged block is refused as a whole.
  cClocksBlock b = ReadClocksBlock(in);
  cSecondsCheck check;
  VisitClocksBlock(check, b);
  return check.m_bOk;
}

void SaveClocks(FILE* file) {
  u8 block[CLOCKS_SAVE_BLOCK_BYTES];
  EncodeClocksBlock(block);
  if (file != nullptr) std::fwrite(block, CLOCKS_SAVE_BLOCK_BYTES, 1, file);
}

bool LoadClocks(FILE* file) {
  u8 block[CLOCKS_SAVE_BLOCK_BYTES];
  if (file == nullptr || std::fread(block, 1, CLOCKS_SAVE_BLOCK_BYTES, file) != CLOCKS_SAVE_BLOCK_BYTES) return false;
  if (!IsClocksBlockValid(block)) return false;
  DecodeClocksBlock(block);
  return true;
}
