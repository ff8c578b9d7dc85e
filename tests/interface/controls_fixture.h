#pragma once
// A small world under a fixed camera looking down on (1, 0, 0), the real input modules fed by a fake
// pad and fake mouse and key events, and the audio engine's record of requested sounds.
#include <gtest/gtest.h>

#include "audio/audio_engine.h"
#include "interface/air_range_display.h"
#include "interface/globe_cursor.h"
#include "interface/hud.h"
#include "interface/interface_links.h"
#include "interface/least_forms.h"
#include "interface/player_controls.h"
#include "interface/player_orders.h"
#include "interface/production_previews.h"
#include "interface/selection.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/quad_queue.h"
#include "tests/input/input_frames.h"
#include "tests/world/world_fixture.h"

class ControlsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    if (g_pGlobeCam == nullptr) InitGlobeCamera();
    PlatformSetTestPad(false, cPadButtons{});
    input_frames::ResetAllInput(100000);
    g_bPadConnected = 0;
    g_iLocalPlayer = 1;
    for (i32 p : {1, 2, 3, 5}) g_aPlayers[p].m_nKind = p == 1 ? PLAYER_LOCAL_HUMAN : PLAYER_COMPUTER;
    for (i32 a = 0; a < 64; ++a)
      for (i32 b = 0; b < 64; ++b) g_aRelations[a][b] = a == b ? RELATION_SELF : RELATION_WAR;
    ResetHudOverlay();  // as a level start does: the HUD's flags decide what picking sees
    ResetPlayerControls();
    ResetControlRecordList();
    ResetAirRangeDisplay();
    ReleaseProductionPreviews();
    LookAt(0, 0, 0);
    PointCursorAt(0, 0);
    g_nClientCommands = 0;
    ClearRequestedSounds();
  }

  // The camera over a point x, y km from (1, 0, 0) at a zoom step.
  void LookAt(f32 xKm, f32 yKm, i32 zoom) {
    f32 p[3];
    PointAtKm(xKm, yKm, p);
    JumpCameraTo(p[0], p[1], p[2], zoom);
    PublishCameraFrameValues();
  }
  void PointCursorAt(f32 xKm, f32 yKm) { PointAtKm(xKm, yKm, g_vGlobeCursor); }

  cUnit* Own(i32 type, f32 xKm, f32 yKm) { return Army(type, 1, xKm, yKm); }

  // One frame of the controls: input updates, the controls, the key states last.
  void Frame(u32 ms = 16) {
    ResetQuadQueue();  // as the tick does first: the cursor and the panels queue quads every frame
    input_frames::Frame(ms);
    ClearFramePrompts();
    UpdateAirRangeDisplay(THREAD_SLOT_MAIN);
    UpdatePlayerControls(THREAD_SLOT_MAIN);
    input_frames::EndFrame();
  }
  void Frames(i32 n, u32 ms = 16) {
    for (i32 i = 0; i < n; ++i) Frame(ms);
  }
  // A key reaches the tick a frame after it went down: press, then one frame.
  void Key(u32 vk, bool down) { OnKeyEvent(vk, down ? 1 : 0); }
  void TapKey(u32 vk) {
    Key(vk, true);
    Frame();  // the key state is taken at the end of this frame
    Frame();  // and seen as pressed here
    Key(vk, false);
    Frame();
  }
  void ClickLeft() {
    OnMouseLeftDown();
    Frame();
    OnMouseLeftUp();
    Frame();
  }
  void SetPad(u16 buttons, i16 lx = 0, i16 ly = 0) {
    cPadButtons pad = {};
    pad.m_nButtons = buttons;
    pad.m_nThumbLX = lx;
    pad.m_nThumbLY = ly;
    PlatformSetTestPad(true, pad);
    g_bPadConnected = 1;
  }
  bool Prompted(i32 textId) const {
    for (i32 i = 0; i < g_nFramePromptIds; ++i)
      if (g_anFramePromptIds[i] == textId) return true;
    return false;
  }
  u32 Sounds(i32 id) const { return CountRequestedSound(id); }
};
