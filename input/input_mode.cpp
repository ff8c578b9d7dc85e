/*
 * Two real-clock stamps, one for the pad and one for mouse and keyboard, decide which device is
 * current, and a blend between 0 and 1 eases toward the result. The Note functions only write
 * stamps; UpdateInputMode compares them and, in pad mode, also turns enough mouse motion into a
 * use of the mouse. Save and load pass the same five globals through one field visitor, so both
 * sides share the byte offsets.
 */
#include "input/input_mode.h"

#include <cmath>

#include "core/clocks.h"
#include "core/field_codec.h"
#include "core/files.h"
#include "input/keyboard_mouse.h"

u32 g_nLastPadUseTime = 0;
// One ahead of the pad stamp, so mouse mode holds until a pad use is noted.
u32 g_nLastMouseUseTime = 1;
u8 g_bMouseMode = 1;
f32 g_fMouseModeBlend = 0.0f;
f32 g_fMouseMotionSum = 0.0f;

namespace {

constexpr f32 MOUSE_MOTION_SWITCH = 0.4f;  // 400 raw counts in gamepad mode mean the mouse is in use
constexpr f32 BLEND_RATE = 2.0f;           // per second

// The save-game block, in file order.
struct cInputModeBlock {
  u32 m_nLastPadUseTime;
  u32 m_nLastMouseUseTime;
  u8 m_bMouseMode;
  f32 m_fMouseModeBlend;
  f32 m_fMouseMotionSum;
};
template <class V> constexpr void VisitInputModeBlock(V& v, cInputModeBlock& b) {
  // The offsets are packed: the one-byte mode at 8 puts the next float at 9, so the struct, which
  // has padding, cannot be written as it lies in memory.
  v.Field(0, b.m_nLastPadUseTime);
  v.Field(4, b.m_nLastMouseUseTime);
  v.Field(8, b.m_bMouseMode);
  v.Field(9, b.m_fMouseModeBlend);
  v.Field(13, b.m_fMouseMotionSum);
}
static_assert(MeasureFields(VisitInputModeBlock<cFieldSizer>) == INPUT_MODE_SAVE_BYTES,
              "input mode block is 17 bytes");

}  // namespace

void InitInputMode() {
  g_nLastPadUseTime = 0;
  g_nLastMouseUseTime = 1;
  g_bMouseMode = 1;
  g_fMouseModeBlend = 0.0f;
  g_fMouseMotionSum = 0.0f;
}

void NoteGamepadUsed() { g_nLastPadUseTime = g_RealClock.timeMs; }
void NoteMouseKeyboardUsed() { g_nLastMouseUseTime = g_RealClock.timeMs; }

void UpdateInputMode() {
  if (!g_bMouseMode) {
    // Absolute values add up over frames without decay, so slow or back-and-forth movement also
    // reaches the threshold in the end.
    g_fMouseMotionSum += std::fabs(g_fMouseDeltaX) + std::fabs(g_fMouseDeltaY);
    if (g_fMouseMotionSum > MOUSE_MOTION_SWITCH) {
      g_nLastMouseUseTime = g_RealClock.timeMs;
      g_fMouseMotionSum = 0.0f;
    }
  } else {
    g_fMouseMotionSum = 0.0f;
  }
  // Equal stamps, both devices used in the same millisecond, keep the current mode.
  if (g_nLastPadUseTime != g_nLastMouseUseTime) g_bMouseMode = g_nLastPadUseTime < g_nLastMouseUseTime ? 1 : 0;
  const f32 step = g_RealClock.dtSeconds * BLEND_RATE;
  if (g_bMouseMode)
    g_fMouseModeBlend = std::fmin(g_fMouseModeBlend + step, 1.0f);
  else
    g_fMouseModeBlend = std::fmax(g_fMouseModeBlend - step, 0.0f);
}

bool SaveInputMode(FILE* pFile) {
  if (!pFile) return false;
  cInputModeBlock b = {g_nLastPadUseTime, g_nLastMouseUseTime, g_bMouseMode, g_fMouseModeBlend, g_fMouseMotionSum};
  u8 bytes[INPUT_MODE_SAVE_BYTES];
  cFieldWriter w{bytes};
  VisitInputModeBlock(w, b);
  WriteFileBytes(pFile, bytes, INPUT_MODE_SAVE_BYTES);
  return std::ferror(pFile) == 0;
}

bool LoadInputMode(FILE* pFile) {
  if (!pFile) return false;
  u8 bytes[INPUT_MODE_SAVE_BYTES];
  // A short read returns before any global is touched.
  if (ReadFileBytes(pFile, bytes, INPUT_MODE_SAVE_BYTES) != INPUT_MODE_SAVE_BYTES) return false;
  cInputModeBlock b;
  cFieldReader r{bytes};
  VisitInputModeBlock(r, b);
  // Check the whole block before any of it is applied.
  if (b.m_bMouseMode > 1 || !std::isfinite(b.m_fMouseModeBlend) || b.m_fMouseModeBlend < 0.0f ||
      b.m_fMouseModeBlend > 1.0f || !std::isfinite(b.m_fMouseMotionSum))
    return false;
  g_nLastPadUseTime = b.m_nLastPadUseTime;
  g_nLastMouseUseTime = b.m_nLastMouseUseTime;
  g_bMouseMode = b.m_bMouseMode;
  g_fMouseModeBlend = b.m_fMouseModeBlend;
  g_fMouseMotionSum = b.m_fMouseMotionSum;
  return true;
}
