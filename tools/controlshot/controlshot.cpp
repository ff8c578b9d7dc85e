// telvaro-controlshot: pictures of the player controls as the game draws them.
//   xvfb-run -a -s "-screen 0 1280x800x24" build/run/telvaro-controlshot <out folder>
// Runs the game's one-time init and a level start, places a small scenario around Paris with the
// world's own calls, then drives the game with synthetic SDL mouse and key events only and writes
// cursor_land.png, cursor_sea.png, selection.png, production.png, air_ranges.png.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "campaign/operations.h"
#include "campaign/settings.h"
#include "core/globe_geometry.h"
#include "core/globe_mapping.h"
#include "core/png_writer.h"
#include "game/game.h"
#include "game/shell.h"
#include "interface/intro.h"
#include "interface/player_controls.h"
#include "platform/shell/shell.h"
#include "platform/sys/sys.h"
#include "render/camera_control.h"
#include "world/army_manager.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/units.h"

namespace {

std::string g_sOut;

bool Capture(const char* name) {
  const std::string path = g_sOut + "/" + name;
  i32 width = 0, height = 0;
  const std::vector<u8>& frame = GetKeptFrame(&width, &height);
  if (frame.empty() || !WriteRgbaPng(path, width, height, frame)) {
    std::fprintf(stderr, "controlshot: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("controlshot: %s\n", path.c_str());
  return true;
}

void Frame() {
  sShellMessage m;
  while (ShellPollMessage(&m)) DXUTStaticWndProc(m);
  DXUTRender3DEnvironment10();
  SysSleepMs(16);
}
void Frames(int n) {
  for (int i = 0; i < n; ++i) Frame();
}

void MouseButton(u8 button, bool down) { ShellPushMouseButton(button, down); }
void Key(SDL_Scancode sc, bool down) { ShellPushKey(sc, down); }

// Moves the cursor onto the point with mouse motion events; false when it never got there.
bool MoveCursorTo(f32 lat, f32 lon) {
  bool reached = false;
  f32 target[3];
  globe_mapping::LatLonDegreesToVector(lat, lon, target);
  for (int i = 0; i < 600; ++i) {
    f32 a[2], b[2];
    GlobeVectorToAngles(g_vGlobeCursor[0], g_vGlobeCursor[1], g_vGlobeCursor[2], a);
    GlobeVectorToAngles(target[0], target[1], target[2], b);
    f32 daz = b[0] - a[0];
    if (daz > 3.14159265f) daz -= 6.2831853f;
    if (daz < -3.14159265f) daz += 6.2831853f;
    const f32 dpol = b[1] - a[1];
    if (std::fabs(daz) < 0.0004f && std::fabs(dpol) < 0.0004f) {
      reached = true;
      break;
    }
    const f32 speed = std::fmin(GetZoomScale(g_fCameraZoom) - 1.0f, 1.4f) * 0.4f;
    const f32 perCount = speed * 3.0f * 0.001f;
    ShellPushMouseMotion(i32(std::lround(std::fmax(std::fmin(daz / perCount, 40.0f), -40.0f))),
                         i32(std::lround(std::fmax(std::fmin(dpol / perCount, 40.0f), -40.0f))));
    Frame();
  }
  Frames(20);  // the camera catches up
  if (!reached) std::fprintf(stderr, "controlshot: the cursor never reached %.2f %.2f\n", lat, lon);
  return reached;
}

cFacility* Place(u8 type, u32, u8 owner, f32 lat, f32 lon, cFacility* parent) {
  // The backdrop's placement may hold any slot: take the highest free one.
  u32 slot = FACILITY_POOL_COUNT;
  while (slot > 0 && g_FacilityPool.IsInUse(slot - 1)) --slot;
  if (slot == 0) return nullptr;
  cFacility* f = CreateFacilityAtHandle(type, MakeHandle(slot - 1, 1));
  if (f == nullptr) return nullptr;
  f32 p[3];
  globe_mapping::LatLonDegreesToVector(lat, lon, p);
  f->m_nOwner = owner;
  if (parent != nullptr) f->m_hParent = g_FacilityPool.GetHandle(parent);
  f->SetPosition(p);
  f->m_nFlagsB &= u8(~ENTITY_B_HIDDEN);
  return f;
}
void Spawn(u8 type, u8 owner, f32 lat, f32 lon) {
  f32 p[3], h[3] = {0, 0, 1};
  globe_mapping::LatLonDegreesToVector(lat, lon, p);
  SpawnUnit(THREAD_SLOT_MAIN, type, owner, p, h);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: telvaro-controlshot <out folder>\n");
    return 2;
  }
  g_sOut = argv[1];
  InitSettings();
  const char* args[] = {"/windowed"};
  DXUTParseCommandLine(1, args);
  InitGameOnce();
  StartLevel(OPERATION_EMPTY_BACKDROP);
  g_bIntroActive = 0;
  if (DXUTCreateWindow("Telvaro.") != SHELL_OK || DXUTCreateDevice(true, 1024, 768) != SHELL_OK) {
    std::fprintf(stderr, "controlshot: no window or device (run it under xvfb-run)\n");
    return 1;
  }
  KeepEachFrameBeforePresent();
  g_ShellHooks.m_pfnBuildProjection();

  // The backdrop's own facilities fill the pool: the scenario stands alone.
  ClearFacilityPool();
  ClearUnitPoolAtLevelEnd();
  const i32 me = g_iLocalPlayer;
  g_aPlayers[me].m_fFunds = 1000.0f;
  for (i32 p : {me, 20, 21}) g_aPlayers[p].m_nKind = p == me ? PLAYER_LOCAL_HUMAN : PLAYER_COMPUTER;
  cFacility* city = Place(FACILITY_CITY, 590, u8(me), 48.85f, 2.35f, nullptr);
  cFacility* barracks = Place(FACILITY_BARRACKS, 591, u8(me), 49.40f, 3.30f, city);
  Place(FACILITY_AIRBASE, 592, u8(me), 48.70f, 2.00f, city);
  Place(FACILITY_CITY, 593, 20, 50.85f, 4.35f, nullptr);
  Spawn(UNIT_INFANTRY, u8(me), 48.80f, 2.40f);
  Spawn(UNIT_CAVALRY, u8(me), 48.80f, 2.40f);
  Spawn(UNIT_FIGHTER, u8(me), 48.70f, 2.00f);
  Spawn(UNIT_FRIGATE, u8(me), 47.50f, -5.00f);
  Spawn(UNIT_INFANTRY, 20, 50.30f, 3.60f);
  RebuildAllyMasks();

  Frames(30);
  bool ok = city != nullptr && barracks != nullptr;
  ok = MoveCursorTo(46.5f, 2.5f) && ok;
  ok = Capture("cursor_land.png") && ok;
  ok = MoveCursorTo(46.0f, -6.0f) && ok;
  ok = Capture("cursor_sea.png") && ok;
  ok = MoveCursorTo(48.80f, 2.40f) && ok;
  MouseButton(SDL_BUTTON_LEFT, true);
  Frame();
  MouseButton(SDL_BUTTON_LEFT, false);
  Frames(3);
  ok = MoveCursorTo(50.30f, 3.60f) && ok;  // over the enemy army: the attack cursor and prompt
  ok = Capture("selection.png") && ok;
  ok = MoveCursorTo(49.40f, 3.30f) && ok;
  MouseButton(SDL_BUTTON_LEFT, true);
  Frame();
  MouseButton(SDL_BUTTON_LEFT, false);
  Frames(10);
  std::printf("controlshot: hovered %u, %d selected, %d armies and %d facilities near the cursor, zoom %.2f\n",
              g_hHoveredFacility, g_Selection.m_nCount, g_nNearArmies, g_nNearFacilities, g_fCameraZoom);
  // The production picture is only worth its name with the barracks hovered.
  if (barracks == nullptr || g_hHoveredFacility != g_FacilityPool.GetHandle(barracks)) {
    std::fprintf(stderr, "controlshot: the barracks is not hovered in production.png\n");
    ok = false;
  }
  ok = Capture("production.png") && ok;
  ok = MoveCursorTo(48.70f, 2.00f) && ok;
  Key(SDL_SCANCODE_R, true);
  Frames(4);
  ok = Capture("air_ranges.png") && ok;
  Key(SDL_SCANCODE_R, false);
  Frames(2);
  EndLevel();
  ShutdownGame();
  DXUTShutdown(0);
  return ok ? 0 : 1;
}
