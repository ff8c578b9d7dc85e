// The gamepad on a fake pad and fake clocks: dead zones, holds and taps, the lock, the block, the
// continue test, the connection notices and the probe.
#include <gtest/gtest.h>

#include <thread>

#include "input/gamepad.h"
#include "core/worker_threads.h"
#include "interface/message_line.h"
#include "interface/texts.h"
#include "tests/input/input_frames.h"

using namespace input_frames;

namespace {

// SetUp ends with one frame on a connected pad with nothing pressed, so the first press in a test
// is a true edge. TearDown removes the fake pad, which is process-wide state that later tests
// would otherwise read.
class Gamepad : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPad(0);
    ResetAllInput();
    Frame(16);
  }
  void TearDown() override { PlatformClearTestPad(); }
};

TEST(GamepadDeadZones, SticksAndTriggersThroughTheirDeadZones) {
  // The values fit a dead zone of 0.2 with the rest stretched to the full range: 16384 / 32768 is
  // 0.5, and (0.5 - 0.2) / 0.8 is 0.375. 6553 lies just inside the zone, at 0.19998.
  const struct {
    i16 m_nRaw;
    f32 m_fValue;
  } sticks[] = {{0, 0.0f},         {6553, 0.0f},          {-6553, 0.0f},     {16384, 0.375f},
                {-16384, -0.375f}, {32767, 0.99996185f}, {-32768, -1.0f}};
  for (const auto& c : sticks) {
    cPadButtons pad = {};
    pad.m_nThumbLX = c.m_nRaw;
    pad.m_nThumbRY = c.m_nRaw;
    // The state is written directly instead of through a frame, so only the conversion is tested.
    // Passing false to the getters reads this current state, and true, as used for the trigger
    // below, reads the previous one.
    g_PadState.m_Gamepad = pad;
    f32 left[2], right[2];
    GetLeftStick(left, false);
    GetRightStick(right, false);
    EXPECT_NEAR(left[0], c.m_fValue, 1e-6f) << c.m_nRaw;
    EXPECT_EQ(left[1], 0.0f);
    EXPECT_NEAR(right[1], c.m_fValue, 1e-6f) << c.m_nRaw;
  }
  // Triggers fit a dead zone of 0.15: 128 / 255 is 0.502, and (0.502 - 0.15) / 0.85 is about
  // 0.414. 38 / 255 is 0.149 and still reads as zero.
  const struct {
    u8 m_nRaw;
    f32 m_fValue;
  } triggers[] = {{0, 0.0f}, {38, 0.0f}, {128, 0.41407f}, {255, 1.0f}};
  for (const auto& c : triggers) {
    g_PadStatePrevious.m_Gamepad.m_nRightTrigger = c.m_nRaw;
    EXPECT_NEAR(GetRightTrigger(true), c.m_fValue, 1e-4f) << int(c.m_nRaw);
  }
  // There is no fixture here to reset the globals, so the last trigger value of 255 is cleared by
  // hand.
  g_PadState = g_PadStatePrevious = {};
}

// Negating -32768 would give 32768, which does not fit an i16, so the flipped value has to stop at
// 32767. Triggers scale from 0..32767 down to 0..255, with negative input held at 0.
TEST(GamepadSdlAxes, ConvertToThePadRanges) {
  const struct {
    i16 m_nSdl;
    bool m_bFlip;
    i16 m_nPad;
  } sticks[] = {{0, false, 0}, {-32768, false, -32768}, {32767, true, -32767}, {-32768, true, 32767}, {100, true, -100}};
  for (const auto& c : sticks) EXPECT_EQ(PadStickFromSdlAxis(c.m_nSdl, c.m_bFlip), c.m_nPad);
  EXPECT_EQ(PadTriggerFromSdlAxis(0), 0);
  EXPECT_EQ(PadTriggerFromSdlAxis(-5), 0);
  EXPECT_EQ(PadTriggerFromSdlAxis(32767), 255);
}

// Frames of 100 ms of game time; A goes down at the third frame.
TEST_F(Gamepad, HoldAndTapTimeline) {
  // The press is seen in row 2 and the 320 ms hold is reached in row 4, only 200 ms later. The
  // hold is thus measured from a time before the frame that first saw the button down, not from
  // that frame itself.
  struct cStep {
    bool m_bDown;
    bool m_bPressed, m_bTapped, m_bReach320, m_bReach640, m_bHeld320;
  };
  // A is held for five frames: the 320 ms hold fires once, so the release is no tap.
  const cStep held[] = {
      {false, false, false, false, false, false}, {false, false, false, false, false, false},
      {true, true, false, false, false, false},   {true, false, false, false, false, false},
      {true, false, false, true, false, true},    {true, false, false, false, false, true},
      {true, false, false, false, false, true},   {false, false, false, false, false, false},
  };
  for (size_t i = 0; i < std::size(held); ++i) {
    SetPad(held[i].m_bDown ? PAD_A : 0);
    Frame(100);
    SCOPED_TRACE(i);
    EXPECT_EQ(WasPadButtonPressed(PAD_A), held[i].m_bPressed);
    EXPECT_EQ(WasPadATapped(), held[i].m_bTapped);
    EXPECT_EQ(DidPadAReachHold320(), held[i].m_bReach320);
    EXPECT_EQ(DidPadAReachHold640(), held[i].m_bReach640);
    // The held query is masked with the button state, so its answer on frames with the button up
    // is not pinned down by this table.
    EXPECT_EQ(held[i].m_bDown && IsPadAHeld320(), held[i].m_bHeld320);
  }
  // Pressed for two frames: released before the hold fired, so it is a tap.
  const bool tap[] = {false, false, true, true, false};
  // The tap is gathered over all five frames, so the test requires that one is reported but not in
  // which frame.
  bool bTapped = false;
  for (bool bDown : tap) {
    SetPad(bDown ? PAD_A : 0);
    Frame(100);
    EXPECT_FALSE(DidPadAReachHold320());
    bTapped = bTapped || WasPadATapped();
  }
  EXPECT_TRUE(bTapped);
}

// Ten frames make 1000 ms, twice the threshold, so a hold that repeated would be counted more than
// once. The release afterwards must not be a tap, since the hold has already used up the press.
TEST_F(Gamepad, BHoldFiresOnceAndEndsTheTap) {
  SetPad(0);
  Frame(100);
  Frame(100);
  SetPad(PAD_B);
  i32 fired = 0;
  for (int i = 0; i < 10; ++i) {
    Frame(100);
    fired += DidPadBReachHold500() ? 1 : 0;
  }
  EXPECT_EQ(fired, 1);
  SetPad(0);
  Frame(100);
  EXPECT_FALSE(WasPadBTapped());
}

TEST_F(Gamepad, NoHoldFiresWhileTheGameClockStandsStill) {
  SetPad(PAD_A);
  // These frames pass 10 s on the real clock and none on the game clock, which shows that holds
  // are timed by the game clock. The four running frames after them add 400 ms, enough to pass
  // 320.
  for (int i = 0; i < 100; ++i) {
    Frame(100, true);
    EXPECT_FALSE(DidPadAReachHold320());
  }
  Frame(100);
  Frame(100);
  Frame(100);
  Frame(100);
  EXPECT_TRUE(IsPadAHeld320());
}

TEST_F(Gamepad, LockKeepsOnlyStart) {
  g_bInputLocked = 1;
  cPadButtons pad = {};
  pad.m_nButtons = PAD_START | PAD_A | PAD_X;
  // Stick and trigger are set far beyond their dead zones, so the zeros read below can come only
  // from the lock.
  pad.m_nThumbLX = 30000;
  pad.m_nLeftTrigger = 200;
  PlatformSetTestPad(true, pad);
  Frame(16);
  EXPECT_TRUE(WasPadButtonPressed(PAD_START));
  EXPECT_FALSE(IsPadButtonHeld(PAD_A | PAD_X));
  EXPECT_TRUE(WasPadButtonPressedIgnoringLock(PAD_A));
  EXPECT_TRUE(WasPadButtonPressedIgnoringLock(PAD_X));
  f32 stick[2];
  GetLeftStick(stick, false);
  EXPECT_EQ(stick[0], 0.0f);
  EXPECT_EQ(GetLeftTrigger(false), 0.0f);
}

TEST_F(Gamepad, BlockEndsWithoutAnEdgeAndHoldsStartAfterIt) {
  SetPad(PAD_A);
  // The block of 300 ms covers the first two frames, and the third lands on its end and reads the
  // pad again. A has been down throughout, so it must show as held without counting as newly
  // pressed.
  BlockPadInput(300);
  Frame(100);
  EXPECT_FALSE(IsPadButtonHeld(PAD_A));
  Frame(100);
  EXPECT_FALSE(IsPadButtonHeld(PAD_A));
  Frame(100);  // the block ends in this frame
  EXPECT_TRUE(IsPadButtonHeld(PAD_A));
  EXPECT_FALSE(WasPadButtonPressed(PAD_A));
  EXPECT_FALSE(WasPadButtonPressedIgnoringLock(PAD_A));
  // The hold is measured from the block, not from the start of time.
  EXPECT_FALSE(IsPadAHeld320());
  i32 fired = 0;
  // Six frames give 600 ms after the block, room for the 320 ms hold to fire and for a repeat to
  // be caught.
  for (int i = 0; i < 6; ++i) {
    Frame(100);
    fired += DidPadAReachHold320() ? 1 : 0;
  }
  EXPECT_EQ(fired, 1);
}

TEST_F(Gamepad, OneContinuePerFrame) {
  SetPad(PAD_X);
  Frame(16);
  // The first query uses up the continue for this frame and records the flag and the game time, so
  // a second caller in the same frame is refused. That keeps one press from skipping two things.
  EXPECT_TRUE(IsContinuePressed(1.0f));
  EXPECT_FALSE(IsContinuePressed(1.0f));
  EXPECT_EQ(g_bContinueAsked, 1);
  EXPECT_EQ(g_nContinueTime, g_GameClock.timeMs);
  Frame(16);
  EXPECT_FALSE(IsContinuePressed(1.0f));  // held, no new press
  // Under the lock, X still continues.
  SetPad(0);
  // This frame sees the button up. Without it the next X would still be the old hold and not a new
  // press.
  Frame(16);
  g_bInputLocked = 1;
  SetPad(PAD_X);
  Frame(16);
  EXPECT_TRUE(IsContinuePressed(1.0f));
}

TEST_F(Gamepad, ProbesEvery1500MsWhileDisconnected) {
  PlatformSetTestPad(false, {});
  Frame(16);
  EXPECT_EQ(g_bPadConnected, 0);
  // A probe requested by the disconnect itself is discarded here, so the count below starts from
  // an empty event.
  g_hPadProbeEvent.TryConsume();
  ResetClocks(0);
  i32 probes = 0;
  // 6000 ms at one probe every 1500 ms gives the expected 4.
  for (int i = 0; i < 60; ++i) {  // 6 s of 100 ms frames
    Frame(100);
    probes += g_hPadProbeEvent.TryConsume() ? 1 : 0;
  }
  EXPECT_EQ(probes, 4);
  // The probe's answer connects the pad in the next frame.
  SetPad(PAD_A);
  // The test plays the part of the probe thread by setting its answer. The next frame takes the
  // answer, clears it and marks the pad connected, but buttons are read only from the frame after.
  g_bPadFound = 1;
  Frame(100);
  EXPECT_EQ(g_bPadConnected, 1);
  EXPECT_EQ(g_bPadFound.load(), 0);
  EXPECT_FALSE(IsPadButtonHeld(PAD_A));  // the frame of the notice reads nothing
  Frame(100);
  EXPECT_TRUE(IsPadButtonHeld(PAD_A));
}

TEST_F(Gamepad, NoticesOnUnplugAndPlugOnceEach) {
  // The unplug must come first, because the plug notice needs a pad that was disconnected.
  const struct {
    bool m_bPlugged;
    i32 m_nText;
  } steps[] = {{false, 190}, {true, 189}};
  for (const auto& step : steps) {
    ClearMessageLine();
    if (step.m_bPlugged) {
      SetPad(0);
      // No probe thread runs here, so a plugged pad would go unnoticed without this answer.
      g_bPadFound = 1;
    } else {
      PlatformSetTestPad(false, {});
    }
    // The message line takes the pad's notice in the same tick.
    Frame(16);
    UpdateMessageLine();
    ASSERT_EQ(g_nMessageLineCount, 1u) << step.m_nText;
    EXPECT_STREQ(g_aMessageLine[0].text, GetText(step.m_nText));
    EXPECT_EQ(g_aMessageLine[0].durationMs, 1000u);
    EXPECT_EQ(g_aMessageLine[0].kind, -1);
    ClearMessageLine();
    // 200 frames of 16 ms are 3200 ms, which spans probes at 1500 and 3000 ms. The line must stay
    // empty all that time, so the notice is not repeated by each probe.
    for (int i = 0; i < 200; ++i) {  // long enough for two probes
      Frame(16);
      UpdateMessageLine();
    }
    EXPECT_EQ(g_nMessageLineCount, 0u) << step.m_nText;
    g_hPadProbeEvent.TryConsume();
  }
}

TEST_F(Gamepad, DisconnectClearsALateProbeAnswer) {
  ASSERT_EQ(g_bPadConnected, 1);
  g_bPadFound = 1;  // a probe that answered just before the pad went away
  PlatformSetTestPad(false, {});
  Frame(16);
  EXPECT_EQ(g_bPadConnected, 0);
  // A second frame is needed. If the stale answer had survived the disconnect, this is where it
  // would reconnect a pad that is gone.
  Frame(16);
  EXPECT_EQ(g_bPadConnected, 0);
}

// The stick and trigger limits match the dead zones: 6553 and 38 do not count as use, while 6600
// and 39 do. Start, Back and the left stick click are not counted either.
TEST_F(Gamepad, UseOfThePadStampsItsActivity) {
  const struct {
    u16 m_nButtons;
    i16 m_nStick;
    u8 m_nTrigger;
    bool m_bUsed;
  } cases[] = {
      {PAD_A, 0, 0, true},         {PAD_DPAD_LEFT, 0, 0, true}, {PAD_RIGHT_SHOULDER, 0, 0, true},
      {PAD_START, 0, 0, false},    {PAD_BACK, 0, 0, false},     {PAD_LEFT_THUMB, 0, 0, false},
      {0, 6553, 0, false},         {0, 6600, 0, true},          {0, -8000, 0, true},
      {0, 0, 38, false},           {0, 0, 39, true},
  };
  for (const auto& c : cases) {
    cPadButtons pad = {};
    pad.m_nButtons = c.m_nButtons;
    pad.m_nThumbRY = c.m_nStick;
    pad.m_nLeftTrigger = c.m_nTrigger;
    PlatformSetTestPad(true, pad);
    // The 5000 ms step makes the stamp left by the previous case too old, so each answer depends
    // on its own input.
    Frame(5000);
    EXPECT_EQ(WasPadUsedWithin(1), c.m_bUsed) << c.m_nButtons << " " << c.m_nStick << " " << int(c.m_nTrigger);
  }
}

TEST_F(Gamepad, SaveBlockIsTheLockByte) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  g_bInputLocked = 1;
  ASSERT_TRUE(SaveInputLock(f));
  EXPECT_EQ(std::ftell(f), 1);
  g_bInputLocked = 0;
  std::rewind(f);
  ASSERT_TRUE(LoadInputLock(f));
  EXPECT_EQ(g_bInputLocked, 1);
  // The one byte has already been read, so this load meets the end of the file. It must fail
  // without changing the lock.
  EXPECT_FALSE(LoadInputLock(f));  // a short block leaves the lock alone
  EXPECT_EQ(g_bInputLocked, 1);
  std::fclose(f);
}

TEST(GamepadProbeThread, AnswersAProbeAndStopsOnRequest) {
  cPadButtons pad = {};
  PlatformSetTestPad(true, pad);
  g_bPadFound = 0;
  g_bWorkerThreadsStopping = false;
  std::thread probe(GamepadProbeThread);
  g_hPadProbeEvent.Set();
  for (int i = 0; i < 2000 && !g_bPadFound.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(g_bPadFound.load(), 1);
  // The flag is set before the event, so the thread finds it when it wakes. In the reverse order
  // it could answer a probe, go back to waiting and leave the join hanging.
  g_bWorkerThreadsStopping = true;
  g_hPadProbeEvent.Set();
  probe.join();
  // These globals outlive the test, so they are put back for whatever runs next.
  g_bWorkerThreadsStopping = false;
  g_bPadFound = 0;
  PlatformClearTestPad();
}

}  // namespace
