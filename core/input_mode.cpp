/*
 * Decides whether the player is using mouse and keyboard or a gamepad, and eases a 0..1 blend
 * toward that answer. The two Note functions stamp the real-time clock, and UpdateInputMode lets
 * the newer stamp win, turning enough mouse motion into a stamp as well. The state lives in five
 * globals that save and load through one field table. Loading checks the block before changing any
 * of them.
 */
#include "core/input_mode.h"

#include <cmath>
#include <cstring>

#include "core/clocks.h"
#include "core/files.h"
#include "core/keyboard_mouse.h"

u32 g_nLastPadUseTime = 0;
u32 g_nLastMouseUseTime = 1;
u8 g_bMouseMode = 1;
f32 g_fMouseModeBlend = 0.0f;
f32 g_fMouseMotionSum = 0.0f;

namespace {

// Compared with the summed absolute x and y motion, not with the motion of a single update.
constexpr f32 MOUSE_MOTION_SWITCH = 0.4f;  // 400 raw counts in gamepad mode mean the mouse is in use
constexpr f32 BLEND_RATE = 2.0f;           // per second

// The save-game block: field widths in file order.
enum eFieldType : u8 { FIELD_U8, FIELD_U32, FIELD_F32 };
struct cSaveField {
  void* m_pValue;
  eFieldType m_eType;
};
constexpr u32 FieldBytes(eFieldType t) { return t == FIELD_U8 ? 1 : 4; }

// The order here is the file layout: offsets 0, 4, 8, 9 and 13. LoadInputMode checks the last
// three by fixed offset, so they must change together.
constexpr cSaveField s_aInputModeFields[] = {
    {&g_nLastPadUseTime, FIELD_U32},
    {&g_nLastMouseUseTime, FIELD_U32},
    {&g_bMouseMode, FIELD_U8},
    {&g_fMouseModeBlend, FIELD_F32},
    {&g_fMouseMotionSum, FIELD_F32},
};
constexpr u32 SumFieldBytes() {
  u32 n = 0;
  for (const cSaveField& f : s_aInputModeFields) n += FieldBytes(f.m_eType);
  return n;
}
static_assert(SumFieldBytes() == INPUT_MODE_SAVE_BYTES, "input mode block is 17 bytes");
static_assert(sizeof(g_nLastPadUseTime) == 4 && sizeof(g_bMouseMode) == 1 && sizeof(g_fMouseModeBlend) == 4,
              "field widths match the file");

// Shifts fix the file's byte order as lowest byte first, whatever the machine's own order.
u32 ReadU32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
void WriteU32(u8* p, u32 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
  p[2] = u8(v >> 16);
  p[3] = u8(v >> 24);
}

}  // namespace

void InitInputMode() {
  g_nLastPadUseTime = 0;
  // One more than the pad's time, so the first update still finds the mouse newer.
  g_nLastMouseUseTime = 1;
  g_bMouseMode = 1;
  g_fMouseModeBlend = 0.0f;
  g_fMouseMotionSum = 0.0f;
}

void NoteGamepadUsed() { g_nLastPadUseTime = g_RealClock.timeMs; }
void NoteMouseKeyboardUsed() { g_nLastMouseUseTime = g_RealClock.timeMs; }

void UpdateInputMode() {
  if (!g_bMouseMode) {
    g_fMouseMotionSum += std::fabs(g_fMouseDeltaX) + std::fabs(g_fMouseDeltaY);
    if (g_fMouseMotionSum > MOUSE_MOTION_SWITCH) {
      g_nLastMouseUseTime = g_RealClock.timeMs;
      g_fMouseMotionSum = 0.0f;
    }
  } else {
    g_fMouseMotionSum = 0.0f;
  }
  // Equal stamps, both devices used in the same millisecond, keep the current mode instead of
  // favouring one.
  if (g_nLastPadUseTime != g_nLastMouseUseTime) g_bMouseMode = g_nLastPadUseTime < g_nLastMouseUseTime ? 1 : 0;
  // At 2 per second a full change takes half a second; a 0.016 s frame moves the blend by 0.032.
  const f32 step = g_RealClock.dtSeconds * BLEND_RATE;
  if (g_bMouseMode)
    g_fMouseModeBlend = std::fmin(g_fMouseModeBlend + step, 1.0f);
  else
    g_fMouseModeBlend = std::fmax(g_fMouseModeBlend - step, 0.0f);
}

bool SaveInputMode(FILE* pFile) {
  if (!pFile) return false;
  u8 bytes[INPUT_MODE_SAVE_BYTES];
  u32 at = 0;
  for (const cSaveField& f : s_aInputModeFields) {
    if (f.m_eType == FIELD_U8) {
      bytes[at] = *static_cast<const u8*>(f.m_pValue);
    } else {
      u32 v;
      std::memcpy(&v, f.m_pValue, 4);
      WriteU32(bytes + at, v);
    }
    at += FieldBytes(f.m_eType);
  }
  WriteFileBytes(pFile, bytes, INPUT_MODE_SAVE_BYTES);
  // The stream's error flag is sticky, so an earlier failure on this file also gives false.
  return std::ferror(pFile) == 0;
}

bool LoadInputMode(FILE* pFile) {
  if (!pFile) return false;
  u8 bytes[INPUT_MODE_SAVE_BYTES];
  if (ReadFileBytes(pFile, bytes, INPUT_MODE_SAVE_BYTES) != INPUT_MODE_SAVE_BYTES) return false;
  // Check the whole block before any of it is applied.
  const u8 mode = bytes[8];
  f32 blend, sum;
  u32 v = ReadU32(bytes + 9);
  std::memcpy(&blend, &v, 4);
  v = ReadU32(bytes + 13);
  std::memcpy(&sum, &v, 4);
  // A NaN would pass both range comparisons, hence the separate finite tests.
  if (mode > 1 || !std::isfinite(blend) || blend < 0.0f || blend > 1.0f || !std::isfinite(sum)) return false;
  u32 at = 0;
  for (const cSaveField& f : s_aInputModeFields) {
    if (f.m_eType == FIELD_U8) {
      *static_cast<u8*>(f.m_pValue) = bytes[at];
    } else {
      v = ReadU32(bytes + at);
      std::memcpy(f.m_pValue, &v, 4);
    }
    at += FieldBytes(f.m_eType);
  }
  return true;
}
