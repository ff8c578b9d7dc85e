#include "core/clocks.h"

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

// A clock's record, in file order.
template <class V> constexpr void VisitClock(V& v, cClock& c) {
  v.Field(0, c.frameCount);
  v.Field(4, c.timeMs);
  v.Field(8, c.prevTimeMs);
  v.Field(12, c.dtMs);
  v.Field(16, c.dtSeconds);
}
static_assert(MeasureFields(VisitClock<cFieldSizer>) == CLOCK_RECORD_BYTES,
              "clock record fields must add up to the record");
static_assert(2 * CLOCK_RECORD_BYTES + 4 * FRAME_TIME_RING_COUNT == CLOCKS_SAVE_BLOCK_BYTES,
              "clocks block = two clocks and the ring");

void EncodeClock(const cClock& c, u8* p) {
  cFieldWriter w{p};
  VisitClock(w, const_cast<cClock&>(c));
}
void DecodeClock(cClock& c, const u8* p) {
  cFieldReader r{p};
  VisitClock(r, c);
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
  EncodeClock(g_GameClock, out);
  EncodeClock(g_RealClock, out + CLOCK_RECORD_BYTES);
  for (u32 i = 0; i < FRAME_TIME_RING_COUNT; ++i) PutF32(out + 2 * CLOCK_RECORD_BYTES + 4 * i, g_afFrameTimeRing[i]);
}

void DecodeClocksBlock(const u8 in[CLOCKS_SAVE_BLOCK_BYTES]) {
  DecodeClock(g_GameClock, in);
  DecodeClock(g_RealClock, in + CLOCK_RECORD_BYTES);
  for (u32 i = 0; i < FRAME_TIME_RING_COUNT; ++i) g_afFrameTimeRing[i] = GetF32(in + 2 * CLOCK_RECORD_BYTES + 4 * i);
}

bool IsClocksBlockValid(const u8 in[CLOCKS_SAVE_BLOCK_BYTES]) {
  // Frame times are finite and not negative; a damaged block is refused as a whole.
  const u32 floatOffsets[2 + FRAME_TIME_RING_COUNT] = {16, CLOCK_RECORD_BYTES + 16, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76};
  for (u32 off : floatOffsets) {
    const f32 v = GetF32(in + off);
    if (!(v >= 0.0f && v <= 1.0e6f)) return false;
  }
  return true;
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
