// The globe frame with running battles on the real map: land, sea and mixed battles in the Caribbean,
// their badges on the globe and the side panel's rows (one of an ended battle's damage summary). Prints
// the cost of the world's battle drawing per frame; with "--screenshot <file.png>" writes the view
// with its screen layers (the outline boxes around the battles, the rows' tags, flags and texts).
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/clocks.h"
#include "interface/fonts.h"
#include "interface/hud_lines.h"
#include "interface/texts.h"
#include "navigation/ai_mesh.h"
#include "navigation/map_graph.h"
#include "navigation/route_requests.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/globe_harness_local.h"
#include "render/line_batches.h"
#include "render/quad_queue.h"
#include "world/army_manager.h"
#include "world/battle_markers.h"
#include "world/battles.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/placement.h"
#include "world/players.h"
#include "world/units.h"
#include "world/vec3_local.h"
#include "world/world_links.h"
#include "world/world_tick.h"
#include "view/entity_drawing.h"
#include "view/markers.h"

namespace {

SDL_Window* OpenGlWindow() {
  if (SDL_getenv("SDL_VIDEODRIVER") == nullptr) SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* w = SDL_CreateWindow("battle badges", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (w == nullptr || SDL_GL_CreateContext(w) == nullptr) return nullptr;
  return w;
}

void PointOf(f64 latDeg, f64 lonDeg, f32 out[3]) {
  const f64 lat = latDeg * 3.14159265358979 / 180.0, lon = lonDeg * 3.14159265358979 / 180.0;
  out[0] = f32(std::cos(lat) * std::cos(lon));
  out[1] = f32(-std::cos(lat) * std::sin(lon));
  out[2] = f32(std::sin(lat));
}

cUnit* Spawn(i32 type, u8 owner, f64 lat, f64 lon) {
  f32 p[3], h[3] = {0, 1, 0};
  PointOf(lat, lon, p);
  return SpawnUnit(THREAD_SLOT_MAIN, type, owner, p, h);
}

// The frame's screen layers as the game draws them: the outline boxes' lines, then the texts.
void ScreenLayers(i32 stage) {
  if (stage == 1) {
    RenderOutlinedLines2D();
    RenderThickLines2D();
  }
  RenderScreenTexts(stage, THREAD_SLOT_MAIN);
}

}  // namespace

int main(int argc, char** argv) {
  std::string shot;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--screenshot") == 0) shot = argv[i + 1];
  if (OpenGlWindow() == nullptr) {
    std::fprintf(stderr, "battle_badges_frame: no GL 3.3 core context: %s\n", SDL_GetError());
    return 1;
  }
  const std::string run = TELVARO_RUN_DIR;
  cGlobeHarness harness;
  std::string err;
  if (!harness.Create(1600, 900, run, run, &err)) {
    std::fprintf(stderr, "battle_badges_frame: %s\n", err.c_str());
    return 1;
  }
  harness.SetScreenLayers(ScreenLayers);
  ChooseHudFont();
  ResetTextSystem();
  SetWorldSoundsOn(false);
  InitWorldOnce();
  LoadWorldMapFrom((run + "/data").c_str());
  LoadAIMesh((run + "/data/aimesh").c_str());
  SetPlacementFolder((run + "/data/placement/").c_str());
  StartWorldLevel();
  LoadLevelFacilities();
  // Nations give the sides their colours and the damage summary its flags.
  for (u8 p : {1, 2, 3, 4, 5}) {
    g_aPlayers[p].SetNation(1 + 11 * (p - 1));
    g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
  }
  g_iLocalPlayer = 1;
  SetRelation(1, 2, RELATION_WAR);
  SetRelation(1, 3, RELATION_ALLIED);
  SetRelation(3, 2, RELATION_WAR);
  SetRelation(4, 5, RELATION_WAR);
  SetRelation(1, 5, RELATION_WAR);
  // A land battle in Cuba (the local player and an ally against one foe), a sea battle north of it,
  // a land and sea battle on the Yucatan coast, and one that ends at once for the damage summary.
  for (int k = 0; k < 3; ++k) Spawn(UNIT_INFANTRY, 1, 21.9, -79.4 + 0.01 * k);
  Spawn(UNIT_CAVALRY, 3, 21.9, -79.38);
  for (int k = 0; k < 3; ++k) Spawn(UNIT_INFANTRY, 2, 21.95, -79.4 + 0.01 * k);
  Spawn(UNIT_FRIGATE, 1, 24.0, -80.5);
  Spawn(UNIT_BATTLESHIP, 2, 24.05, -80.5);
  Spawn(UNIT_FIGHTER, 1, 24.0, -80.45);
  Spawn(UNIT_CAVALRY, 4, 21.2, -86.9);
  Spawn(UNIT_FRIGATE, 5, 21.25, -86.75);
  g_GameClock = cClock{};
  f32 view[3];
  PointOf(22.0, -80.0, view);
  harness.SetView(view, 1.0f, 0.3f);
  std::vector<f64> ms;
  for (int i = 0; i < 400; ++i) {
    // The short battle starts late, so that its damage summary is still showing in the last frame.
    if (i == 300) {
      Spawn(UNIT_INFANTRY, 1, 18.5, -72.3)->m_fStrength = 0.05f;
      Spawn(UNIT_CAVALRY, 2, 18.52, -72.3);
    }
    g_GameClock.Advance(16);
    ResetScreenTextQueues();
    ResetGroupOutlineBox();
    ResetHudLineStack();
    const auto a = std::chrono::steady_clock::now();
    RunWorldTick(THREAD_SLOT_MAIN);
    ms.push_back(std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - a).count());
    AnswerRouteRequests();
    // Which battles and armies are on screen, as the game's tick marks them for the next frame.
    UpdateUnitsOnScreenState(THREAD_SLOT_MAIN, g_pGlobeCam);
    UpdateBattlesOnScreenState(THREAD_SLOT_MAIN, g_pGlobeCam);
    if (i == 399) {
      i32 running = 0, rows = 0;
      for (const cBattle& b : g_aBattles) running += b.m_nCount > 0;
      for (const cBattleMarker& m : g_aBattleMarkers) rows += !m.IsFree();
      std::printf("battles running %d, marker rows %d, quads queued this frame %u\n", running, rows,
                  GetQueuedQuadCount());
    }
    harness.RenderFrame();
  }
  std::sort(ms.begin(), ms.end());
  std::printf("world tick with the battle drawing: median %.3f ms, p95 %.3f ms\n", ms[ms.size() / 2],
              ms[ms.size() * 95 / 100]);
  if (!shot.empty()) std::printf("battle_badges_frame: %s %s\n", shot.c_str(), harness.WritePng(shot) ? "written" : "FAILED");
  return 0;
}
