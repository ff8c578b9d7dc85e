// The player controls' frame with full pools: 2000 armies, 600 facilities, 64 armies selected, the
// cursor on a dense own stack while the select button paints and R cycles the air ranges. Prints
// the median and p95 of UpdateAirRangeDisplay + UpdatePlayerControls + RefreshHoverAndSelection,
// without drawing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "core/clocks.h"
#include "core/math_random.h"
#include "input/gamepad.h"
#include "input/input_mode.h"
#include "input/keyboard_mouse.h"
#include "interface/air_range_display.h"
#include "interface/hud.h"
#include "interface/hud_lines.h"
#include "interface/player_controls.h"
#include "render/camera_control.h"
#include "world/army_manager.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/units.h"
#include "world/world_links.h"
#include "world/world_tick.h"

namespace {
// Fills a world around one cursor direction, then plays 3000 frames of scripted input and times
// three control updates in each. Positions are unit vectors from the globe's centre. RandomPoint
// scales three normal draws to length 1, which spreads points evenly over the sphere, while Near
// scatters them around a given centre. The world and the controls are initialised before the pools
// are filled, and input starts only once the armies stand.
void RandomPoint(std::mt19937& rng, f32 out[3]) {
  std::normal_distribution<f32> n(0.0f, 1.0f);
  for (int k = 0; k < 3; ++k) out[k] = n(rng);
  const f32 l = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  for (int k = 0; k < 3; ++k) out[k] /= l;
}
// Shifts each axis by up to km times the factor, then scales back to length 1. For 20 km the shift
// is at most 0.00314 an axis, for 800 km about 0.126. The offsets fill a cube, so a corner lies up
// to about 1.7 times farther out than km.
void Near(std::mt19937& rng, const f32 c[3], f32 km, f32 out[3]) {
  std::uniform_real_distribution<f32> u(-1.0f, 1.0f);
  for (int k = 0; k < 3; ++k) out[k] = c[k] + u(rng) * km * 0.00015707963f;
  const f32 l = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  for (int k = 0; k < 3; ++k) out[k] /= l;
}
}  // namespace

int main() {
  SetWorldSoundsOn(false);
  SeedRandom(5);
  InitWorldOnce();
  StartWorldLevel();
  InitGlobeCamera();
  InitPlayerControls();
  ResetPlayerControls();
  g_iLocalPlayer = 1;
  for (i32 p = 1; p < 64; ++p) g_aPlayers[p].m_nKind = p == 1 ? PLAYER_LOCAL_HUMAN : PLAYER_COMPUTER;
  RebuildAllyMasks();
  // Fixed seeds here and in SeedRandom make the placements repeat from run to run.
  std::mt19937 rng(7);
  const f32 centre[3] = {0.62f, -0.08f, 0.78f};
  const f32 l = std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]);
  for (int k = 0; k < 3; ++k) g_vGlobeCursor[k] = centre[k] / l;
  JumpCameraTo(g_vGlobeCursor[0], g_vGlobeCursor[1], g_vGlobeCursor[2], 1);
  PublishCameraFrameValues();
  for (u32 i = 0; i < FACILITY_POOL_COUNT; ++i) {
    f32 p[3];
    if (i < 60) Near(rng, g_vGlobeCursor, 800.0f, p);
    else RandomPoint(rng, p);
    const u8 type = u8(1 + i % 6);
    cFacility* f = CreateFacilityAtHandle(type, MakeHandle(i, 1));
    // Since 12 is a multiple of 6, an owner gets a single facility type: owner 1 and owner 7 have
    // only type 1, owner 2 and owner 8 only type 2.
    f->m_nOwner = u8(1 + i % 12);
    f->SetPosition(p);
  }
  const f32 h[3] = {0, 1, 0};
  while (g_UnitPool.m_nLiveCount < UNIT_POOL_COUNT) {
    const u32 n = g_UnitPool.m_nLiveCount;
    f32 p[3];
    // A dense own stack under the cursor, many armies of every owner around it, the rest anywhere.
    if (n < 200) Near(rng, g_vGlobeCursor, 20.0f, p);
    else if (n < 800) Near(rng, g_vGlobeCursor, 1500.0f, p);
    else RandomPoint(rng, p);
    // The first 200 armies belong to player 1, the local player, and form the stack under the
    // cursor. After that owners 1 to 12 take turns, so n = 200 gives owner 9 and n = 204 owner 1
    // again.
    const u8 owner = n < 200 ? 1 : u8(1 + n % 12);
    if (SpawnUnit(THREAD_SLOT_MAIN, u8(1 + n % 3), owner, p, h) == nullptr) break;
  }
  g_GameClock = cClock{};
  g_GameClock.timeMs = 100000;
  InitInputMode();
  InitMouse();
  InitGamepad();
  OnMouseLeftDown();  // held for the whole run: the button paints the selection
  std::vector<f64> us;
  const int kFrames = 3000;
  for (int i = 0; i < kFrames; ++i) {
    g_GameClock.Advance(16);
    g_RealClock.Advance(16);
    // R goes down at frames 0, 40, 80 and up at 20, 60, 100. Each press lasts 20 frames, 320 ms of
    // clock time, and the run holds 75 presses.
    if (i % 40 == 0) OnKeyEvent(VK_CODE_R, 1);
    if (i % 40 == 20) OnKeyEvent(VK_CODE_R, 0);
    // Moves 3 units left for 100 frames and then 3 right for 100, so the sway of 300 units cancels
    // out every 200 frames and the mouse does not drift away from the stack.
    OnRawInputMouseMove((i / 100) % 2 ? 3 : -3, 0);
    UpdateGamepad(false);
    UpdateMouse(false);
    UpdateInputMode();
    ResetHudLineStack();
    auto a = std::chrono::steady_clock::now();
    UpdateAirRangeDisplay(THREAD_SLOT_MAIN);
    UpdatePlayerControls(THREAD_SLOT_MAIN);
    RefreshHoverAndSelection(THREAD_SLOT_MAIN);
    auto b = std::chrono::steady_clock::now();
    // Runs after the timed calls, so the controls see the key events sent at the top of this frame
    // before the keyboard update handles them.
    UpdateKeyboard(false);
    us.push_back(std::chrono::duration<f64, std::micro>(b - a).count());
  }
  std::sort(us.begin(), us.end());
  std::printf("player controls frame: %u armies, %u facilities, %d selected, %d near the cursor, %d frames\n",
              g_UnitPool.m_nLiveCount, g_FacilityPool.m_nLiveCount, g_Selection.m_nCount, g_nNearArmies, kFrames);
  // With 3000 sorted samples the median is element 1500 and the p95 element 2850.
  std::printf("median %.1f us, p95 %.1f us, max %.1f us per frame\n", us[us.size() / 2], us[us.size() * 95 / 100],
              us.back());
  return 0;
}
