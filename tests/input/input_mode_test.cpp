// Which device the wordings follow, on fake clocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "input/input_mode.h"
#include "tests/input/input_frames.h"

using namespace input_frames;

namespace {

// Each action is applied just before one full tick. The two mouse moves carry 50 + 50 = 100 and
// 150 + 150 = 300 counts, with motion on both axes because movement along one axis does not count
// as use.
enum eAction { IDLE, PAD_PRESS, PAD_RELEASE, KEY_PRESS, MOUSE_MOVE_100, MOUSE_MOVE_300, LOCK_ON };

struct cScenario {
  const char* m_pszName;
  std::vector<eAction> m_aActions;
  u8 m_bMouseModeAfter;
};

TEST(InputMode, ScenarioTable) {
  // Input starts in mouse mode, so the rows about switching back first press the pad to leave it.
  // The motion row that switches sends 300, 100 and 100 counts, 500 in all. In the key row the
  // press is the last action, so the mode has to change within that same tick.
  const std::vector<cScenario> cases = {
      {"starts in mouse mode", {IDLE}, 1},
      {"a pad press switches at once", {PAD_PRESS}, 0},
      {"a key press switches back", {PAD_PRESS, PAD_RELEASE, KEY_PRESS}, 1},
      {"300 counts of motion do not switch", {PAD_PRESS, PAD_RELEASE, MOUSE_MOVE_300}, 0},
      {"150 more counts do", {PAD_PRESS, PAD_RELEASE, MOUSE_MOVE_300, MOUSE_MOVE_100, MOUSE_MOVE_100}, 1},
      {"motion under the lock never switches",
       {PAD_PRESS, PAD_RELEASE, LOCK_ON, MOUSE_MOVE_300, MOUSE_MOVE_300, MOUSE_MOVE_300}, 0},
  };
  for (const cScenario& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    PlatformSetTestPad(true, {});
    ResetAllInput();
    for (eAction a : c.m_aActions) {
      switch (a) {
        case IDLE: break;
        case PAD_PRESS: SetPad(PAD_A); break;
        case PAD_RELEASE: SetPad(0); break;
        case KEY_PRESS: OnKeyEvent('K', 1); break;
        case MOUSE_MOVE_100: OnRawInputMouseMove(50, 50); break;
        case MOUSE_MOVE_300: OnRawInputMouseMove(150, -150); break;
        case LOCK_ON: g_bInputLocked = 1; break;
      }
      Frame(16);
      EndFrame();
    }
    EXPECT_EQ(g_bMouseMode, c.m_bMouseModeAfter);
  }
  PlatformClearTestPad();
}

TEST(InputMode, BlendFollowsTheModeInHalfASecond) {
  PlatformSetTestPad(false, {});
  ResetAllInput();
  // The blend rises by 0.2 for each 100 ms, so four frames reach 0.8 and the fifth reaches 1. The
  // sixth checks that it stops there.
  for (int i = 0; i < 4; ++i) Frame(100);
  EXPECT_NEAR(g_fMouseModeBlend, 0.8f, 1e-5f);
  Frame(100);
  EXPECT_FLOAT_EQ(g_fMouseModeBlend, 1.0f);
  Frame(100);
  EXPECT_FLOAT_EQ(g_fMouseModeBlend, 1.0f);
  PlatformClearTestPad();
}

// The block is 17 bytes: pad time at 0, mouse time at 4, mode at 8, blend at 9 and motion sum at
// 13. Both floats are exact in binary, so they can be compared for equality.
TEST(InputMode, SaveBlockRoundTripsAndRefusesDamage) {
  g_nLastPadUseTime = 123456;
  g_nLastMouseUseTime = 654321;
  g_bMouseMode = 0;
  g_fMouseModeBlend = 0.25f;
  g_fMouseMotionSum = 0.125f;
  FILE* f = std::tmpfile();
  ASSERT_TRUE(SaveInputMode(f));
  ASSERT_EQ(std::ftell(f), long(INPUT_MODE_SAVE_BYTES));
  std::rewind(f);
  u8 bytes[INPUT_MODE_SAVE_BYTES];
  ASSERT_EQ(std::fread(bytes, 1, sizeof(bytes), f), sizeof(bytes));
  EXPECT_EQ(bytes[0], 0x40);  // 123456 little-endian
  EXPECT_EQ(bytes[1], 0xE2);
  EXPECT_EQ(bytes[8], 0);
  // The globals are reset between save and load, otherwise the checks would pass on the values
  // left from before.
  InitInputMode();
  std::rewind(f);
  ASSERT_TRUE(LoadInputMode(f));
  EXPECT_EQ(g_nLastPadUseTime, 123456u);
  EXPECT_EQ(g_nLastMouseUseTime, 654321u);
  EXPECT_EQ(g_bMouseMode, 0);
  EXPECT_EQ(g_fMouseModeBlend, 0.25f);
  EXPECT_EQ(g_fMouseMotionSum, 0.125f);
  std::fclose(f);

  // A mode byte other than 0 or 1, a blend outside 0..1 or a short block is refused whole.
  const struct {
    u32 m_nAt, m_nBytes, m_nValue;
  } damage[] = {
      {8, 1, 2},             // mode byte
      {9, 4, 0x40000000u},   // blend 2.0
      {13, 4, 0x7FC00000u},  // motion sum NaN
  };
  for (const auto& d : damage) {
    u8 bad[INPUT_MODE_SAVE_BYTES];
    std::memcpy(bad, bytes, sizeof(bad));
    for (u32 i = 0; i < d.m_nBytes; ++i) bad[d.m_nAt + i] = u8(d.m_nValue >> (8 * i));
    FILE* g = std::tmpfile();
    std::fwrite(bad, 1, sizeof(bad), g);
    std::rewind(g);
    InitInputMode();
    EXPECT_FALSE(LoadInputMode(g)) << d.m_nAt;
    // The pad time is the first field and comes before the damaged bytes. If it is still 0, the
    // loader did not apply the good fields before finding the bad one.
    EXPECT_EQ(g_nLastPadUseTime, 0u);
    std::fclose(g);
  }
  FILE* shortFile = std::tmpfile();
  // Ten bytes end one byte into the blend.
  std::fwrite(bytes, 1, 10, shortFile);
  std::rewind(shortFile);
  EXPECT_FALSE(LoadInputMode(shortFile));
  std::fclose(shortFile);
}

}  // namespace
