// The pad stand-in over SDL's game-controller API, driven by a virtual controller.
#include <gtest/gtest.h>

#include "platform/input/input.h"

namespace {

// Controllers are found and lost through SDL events, so the queue must be drained after attaching
// or detaching one, or the pad layer would not learn of it.
void PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) PlatformInputOnSdlEvent(event);
}

TEST(PlatformPad, VirtualControllerIsReadAsPadZero) {
  PlatformClearTestPad();
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  PlatformInputInit();
  // A null state pointer is accepted and just asks whether a pad is present.
  EXPECT_FALSE(PlatformReadPad(0, nullptr));

  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  // The test needs its own handle to drive the virtual buttons and axes.
  SDL_Joystick* pJoystick = SDL_JoystickOpen(index);
  ASSERT_NE(pJoystick, nullptr);
  PumpEvents();
  cPadState pad = {};
  ASSERT_TRUE(PlatformReadPad(0, &pad));
  EXPECT_EQ(pad.m_Gamepad.m_nButtons, 0);
  EXPECT_FALSE(PlatformReadPad(1, nullptr));

  SDL_JoystickSetVirtualButton(pJoystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(pJoystick, SDL_CONTROLLER_BUTTON_START, 1);
  SDL_JoystickSetVirtualButton(pJoystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  SDL_JoystickSetVirtualAxis(pJoystick, SDL_CONTROLLER_AXIS_LEFTY, -20000);  // SDL: pushed up
  SDL_JoystickSetVirtualAxis(pJoystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  // The virtual values reach SDL's readable state only with this update, so it must come before
  // the read.
  SDL_JoystickUpdate();
  PumpEvents();
  // The old packet number is kept because the next read overwrites the state.
  const u32 packet = pad.m_nPacketNumber;
  ASSERT_TRUE(PlatformReadPad(0, &pad));
  EXPECT_EQ(pad.m_Gamepad.m_nButtons, PAD_A | PAD_START | PAD_DPAD_LEFT);
  // SDL counts up as negative and the pad as positive, so -20000 becomes 20000.
  EXPECT_EQ(pad.m_Gamepad.m_nThumbLY, 20000);
  EXPECT_EQ(pad.m_Gamepad.m_nRightTrigger, 255);
  EXPECT_NE(pad.m_nPacketNumber, packet);

  SDL_JoystickClose(pJoystick);
  SDL_JoystickDetachVirtual(index);
  PumpEvents();
  EXPECT_FALSE(PlatformReadPad(0, &pad));
  PlatformInputShutdown();
}

}  // namespace
