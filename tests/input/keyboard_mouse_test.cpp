// Keys and the raw mouse on fake clocks: when edges are seen, the lock, Ctrl-drag zoom, shakes,
// wheel steps and the release of everything on a loss of focus.
#include <gtest/gtest.h>

#include "input/keyboard_mouse.h"
#include "tests/input/input_frames.h"

using namespace input_frames;

namespace {

constexpr i32 VK_A = 'A';

// SetUp runs one whole tick with no pad connected, so both the current and the previous states are
// settled before a test sends its first event.
class KeyboardMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformSetTestPad(false, {});
    ResetAllInput();
    Frame(16);
    EndFrame();
  }
  void TearDown() override { PlatformClearTestPad(); }
};

TEST_F(KeyboardMouse, KeyIsSeenOneTickLaterForOneTick) {
  OnKeyEvent(VK_A, 1);
  Frame(16);  // tick N: the mouse and the pad are read, the keys not yet
  EXPECT_FALSE(WasKeyPressed(VK_A));
  // The keyboard is sampled here, after the frame's other updates. That is why a press becomes
  // visible to the next frame and the edge lasts until the following sample.
  EndFrame();
  Frame(16);  // tick N + 1
  EXPECT_TRUE(WasKeyPressed(VK_A));
  EXPECT_TRUE(IsKeyHeld(VK_A));
  EndFrame();
  Frame(16);
  EXPECT_FALSE(WasKeyPressed(VK_A));
  EXPECT_TRUE(IsKeyHeld(VK_A));
}

// Events change a live key table that is sampled once a tick. A press undone before the sample
// leaves no trace, even for the query that ignores the lock.
TEST_F(KeyboardMouse, PressAndReleaseBetweenTicksIsNeverSeen) {
  OnKeyEvent(VK_A, 1);
  OnKeyEvent(VK_A, 0);
  for (int i = 0; i < 3; ++i) {
    EndFrame();
    Frame(16);
    EXPECT_FALSE(WasKeyPressed(VK_A));
    EXPECT_FALSE(WasKeyPressedIgnoringLock(VK_A));
  }
}

TEST_F(KeyboardMouse, VirtualKeysOutsideTheTableAreIgnored) {
  OnKeyEvent(256, 1);
  OnKeyEvent(0xFFFFFFFFu, 1);
  EndFrame();
  for (i32 vk : {-1, 256, 1000}) {
    EXPECT_FALSE(WasKeyPressed(vk));
    EXPECT_FALSE(WasKeyPressedIgnoringLock(vk));
    EXPECT_FALSE(IsKeyHeld(vk));
  }
}

TEST_F(KeyboardMouse, LockPassesEscapeX1AndX2) {
  g_bInputLocked = 1;
  OnKeyEvent(VK_CODE_ESCAPE, 1);
  OnKeyEvent(VK_A, 1);
  OnMouseLeftDown();
  OnMouseX1Down();
  OnMouseX2Down();
  OnRawInputMouseMove(50, 40);
  Frame(16);
  // The second frame lets the keys sampled by EndFrame be queried. It also pushes the mouse state
  // of the event frame back to index 1, where the button checks look for it.
  EndFrame();
  Frame(16);
  EXPECT_TRUE(WasKeyPressed(VK_CODE_ESCAPE));
  EXPECT_FALSE(IsKeyHeld(VK_A));
  EXPECT_TRUE(WasKeyPressedIgnoringLock(VK_A));
  const cMouseState& locked = g_aMouse[1];  // the frame of the events
  EXPECT_EQ(locked.m_abButtons[MOUSE_BUTTON_LEFT], 0);
  EXPECT_EQ(locked.m_abButtons[MOUSE_BUTTON_X1], 1);
  EXPECT_EQ(locked.m_abButtons[MOUSE_BUTTON_X2], 1);
  EXPECT_EQ(g_aMouseUnlocked[1].m_abButtons[MOUSE_BUTTON_LEFT], 1);
  EXPECT_EQ(g_fMouseDeltaX, 0.0f);
}

TEST_F(KeyboardMouse, X1ContinuesUnderTheLock) {
  g_bInputLocked = 1;
  OnMouseX1Down();
  Frame(16);
  EXPECT_TRUE(IsContinuePressed(1.0f));
  // X1 is released for a frame so that the next continue can come only from Space, which needs
  // EndFrame before it is seen.
  OnMouseX1Up();
  Frame(16);
  OnKeyEvent(VK_CODE_SPACE, 1);
  EndFrame();
  Frame(16);
  EXPECT_TRUE(IsContinuePressed(1.0f));
}

TEST_F(KeyboardMouse, CtrlDragZoomsWithAKick) {
  OnKeyEvent(VK_CODE_CONTROL, 1);
  // Ctrl must be sampled before the mouse moves, or the first frame would treat the motion as
  // ordinary movement.
  EndFrame();
  OnRawInputMouseMove(0, -10);  // up by 10 counts
  Frame(16);
  // Each count is worth 0.001 and the start of a drag adds a kick of 0.12, so 10 counts give 0.13.
  // The next 10 add 0.01 without a new kick. A frame without vertical motion ends the drag at 0,
  // so 20 counts down then start a new one at -(0.02 + 0.12) = -0.14.
  EXPECT_NEAR(g_fMouseZoomDrag, 0.13f, 1e-6f);
  EXPECT_EQ(g_fMouseDeltaX, 0.0f);
  EXPECT_EQ(g_fMouseDeltaY, 0.0f);
  OnRawInputMouseMove(5, -10);
  Frame(16);
  EXPECT_NEAR(g_fMouseZoomDrag, 0.14f, 1e-6f);
  EXPECT_EQ(g_fMouseDeltaX, 0.0f);
  OnRawInputMouseMove(7, 0);
  Frame(16);
  EXPECT_EQ(g_fMouseZoomDrag, 0.0f);
  OnRawInputMouseMove(0, 20);  // down: the kick is the other way
  Frame(16);
  EXPECT_NEAR(g_fMouseZoomDrag, -0.14f, 1e-6f);
  OnKeyEvent(VK_CODE_CONTROL, 0);
  EndFrame();
  OnRawInputMouseMove(0, 20);
  Frame(16);
  EXPECT_EQ(g_fMouseZoomDrag, 0.0f);
  EXPECT_NEAR(g_fMouseDeltaY, 0.02f, 1e-7f);
}

TEST_F(KeyboardMouse, FourQuickReversalsAreAShake) {
  // Moves 100 ms apart put the four within 300 ms, and the check before each one shows that three
  // are not enough. At 200 ms apart they span 600 ms, past the 500 ms window.
  const i32 moves[] = {30, -30, 30, -30};
  for (i32 dx : moves) {
    EXPECT_FALSE(IsMouseShaken());
    OnRawInputMouseMove(dx, 0);
    Frame(100);
  }
  EXPECT_TRUE(IsMouseShaken());
  ResetMouseShake();
  EXPECT_FALSE(IsMouseShaken());
  // Four reversals spread over more than 500 ms are no shake.
  for (i32 dx : moves) {
    OnRawInputMouseMove(dx, 0);
    Frame(200);
  }
  EXPECT_FALSE(IsMouseShaken());
}

TEST_F(KeyboardMouse, WheelCountsOneStepPerEvent) {
  OnRawInputMouseWheel(600);
  OnRawInputMouseWheel(120);
  OnRawInputMouseWheel(-240);
  OnRawInputMouseWheel(0);
  Frame(16);
  // The sign of each event counts and its size does not: +1 +1 -1 +0 is 1, although the raw
  // amounts add up to 480.
  EXPECT_EQ(g_nMouseWheel, 1);
  Frame(16);
  EXPECT_EQ(g_nMouseWheel, 0);
}

TEST_F(KeyboardMouse, OnlyMotionOnBothAxesCountsAsUse) {
  // The long frame takes the clock well away from any use stamped during setup, so the first check
  // cannot pass or fail by leftovers.
  Frame(5000);
  OnRawInputMouseMove(40, 0);
  Frame(16);
  EXPECT_FALSE(WasMouseUsedWithin(1));
  OnRawInputMouseMove(40, 1);
  Frame(16);
  EXPECT_TRUE(WasMouseUsedWithin(1));
}

TEST_F(KeyboardMouse, MouseHoldsAndTaps) {
  // Right: a tap below 500 ms; left: the 320 ms hold; X2: 800 ms, strict at the threshold.
  OnMouseRightDown();
  Frame(100);
  Frame(100);
  OnMouseRightUp();
  Frame(100);
  EXPECT_TRUE(WasMouseRightTapped());

  OnMouseLeftDown();
  i32 fired = 0;
  // The 600 ms hold passes 320 once, and having fired it keeps the later release from being a tap.
  for (int i = 0; i < 6; ++i) {
    Frame(100);
    fired += DidMouseLeftReachHold320() ? 1 : 0;
  }
  EXPECT_EQ(fired, 1);
  OnMouseLeftUp();
  Frame(100);
  EXPECT_FALSE(WasMouseLeftTapped());

  OnMouseX2Down();
  // The hold reference is taken before any frame runs, so the times recorded below are exact
  // multiples of 100 ms from it. The loop goes on to 1200 ms to catch a second firing.
  const u32 start = g_nMouseX2HoldStart;
  std::vector<u32> firedAt;
  for (int i = 0; i < 12; ++i) {
    Frame(100);
    if (DidMouseX2ReachHold800()) firedAt.push_back(g_GameClock.timeMs - start);
  }
  ASSERT_EQ(firedAt.size(), 1u);
  EXPECT_EQ(firedAt[0], 900u);  // a frame landing on exactly 800 ms does not fire
}

TEST_F(KeyboardMouse, BlockEndsWithoutAnEdge) {
  OnMouseLeftDown();
  BlockMouseInput(200);
  Frame(100);
  EXPECT_EQ(g_aMouse[0].m_abButtons[MOUSE_BUTTON_LEFT], 0);
  Frame(100);
  EXPECT_EQ(g_aMouse[0].m_abButtons[MOUSE_BUTTON_LEFT], 1);
  // The previous state shows the button down as well, so the end of the block is not taken for a
  // click. The hold is not counted from the press made before the block either.
  EXPECT_EQ(g_aMouse[1].m_abButtons[MOUSE_BUTTON_LEFT], 1);
  EXPECT_FALSE(IsMouseLeftHeld320());
}

TEST_F(KeyboardMouse, LossOfFocusReleasesKeysAndButtons) {
  OnKeyEvent(VK_A, 1);
  OnMouseRightDown();
  EndFrame();
  Frame(16);
  ASSERT_TRUE(IsKeyHeld(VK_A));
  // Releases that happen while the window is unfocused do not arrive as events, so the key and
  // button would stay down without this call.
  PlatformInputOnFocusLost();
  EndFrame();
  Frame(16);
  EXPECT_FALSE(IsKeyHeld(VK_A));
  EXPECT_EQ(g_aMouse[0].m_abButtons[MOUSE_BUTTON_RIGHT], 0);
}

// Letters follow the keycode, not the key's position, so Q's position on a French layout yields A.
// Left and right Ctrl share one code, the keypad Enter maps to 0x0D, and an unknown key gives 0.
TEST(VirtualKeys, SdlKeysMapToTheGamesCodes) {
  const struct {
    SDL_Scancode m_eScancode;
    SDL_Keycode m_eKeycode;
    u8 m_nVirtualKey;
  } cases[] = {
      {SDL_SCANCODE_A, SDLK_a, 'A'},           {SDL_SCANCODE_Q, SDLK_a, 'A'},  // a French layout's A key
      {SDL_SCANCODE_Z, SDLK_z, 'Z'},           {SDL_SCANCODE_0, SDLK_0, '0'},
      {SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0x11},  {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0x11},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0x1B}, {SDL_SCANCODE_SPACE, SDLK_SPACE, 0x20},
      {SDL_SCANCODE_TAB, SDLK_TAB, 0x09},      {SDL_SCANCODE_F1, SDLK_F1, 0x70},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, 0x25},    {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0x0D},
      {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PlatformVirtualKeyFromSdl(c.m_eScancode, c.m_eKeycode), c.m_nVirtualKey);
}

}  // namespace
