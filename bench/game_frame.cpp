// The whole game frame on the GL backend at 1024 x 768: the game started as the program starts it, the
// world's facilities from its placement file, 2000 armies of every class spread over the world, and
// frames ticked and rendered as the main loop does. Prints, with the sun held over Europe by day and
// then by night (the city lights), the median and 95th percentile frame times, the world view's share
// (the same frames with the armies and facilities taken away), the main thread's own time and all the
// threads' processor time. With
// "--passes" it also prints every step's time, processor time, fragments and vertices a frame (each step
// waited for);
// with "--walls" every step's time on the main thread with nothing waited for (where it is held up).
// With "--screenshots <folder>" it writes the scene of a few views as PNG: views of the world and of the
// polar caps, Europe by night at four zooms, air ranges, a nuclear fireball, a bridge, a battle with its
// badge, box and rows, every army class through each close-up camera as info tags, and the first
// close-up atlas. Runs from the run folder (it reads the game's data beside itself).
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "campaign/operations.h"
#include "campaign/settings.h"
#include "core/clocks.h"
#include "core/png_writer.h"
#include "game/game.h"
#include "game/shell.h"
#include "interface/texts.h"
#include "navigation/bridges.h"
#include "render/camera_control.h"
#include "render/globe_harness_local.h"
#include "render/quad_queue.h"
#include "render/render_states.h"
#include "render/screen_passes.h"
#include "render/sky.h"
#include "view/damage_particles.h"
#include "view/info_tags.h"
#include "view/mini_renders.h"
#include "world/army_manager.h"
#include "world/battle_markers.h"
#include "world/battles.h"
#include "world/diplomacy.h"
#include "world/nuclear_bases.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/unit_types.h"
#include "world/units.h"

namespace {

constexpr i32 kWidth = 1024, kHeight = 768;
constexpr u32 kBridgeShown = 0;

void PointOf(f64 latDeg, f64 lonDeg, f32 out[3]) {
  const f64 lat = latDeg * 3.14159265358979 / 180.0, lon = lonDeg * 3.14159265358979 / 180.0;
  out[0] = f32(std::cos(lat) * std::cos(lon));
  out[1] = f32(-std::cos(lat) * std::sin(lon));
  out[2] = f32(std::sin(lat));
}

// Every player owning something gets a nation; nobody plays at this machine.
void AssignNations() {
  bool owns[PLAYER_COUNT] = {};
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner < PLAYER_COUNT) owns[f->m_nOwner] = true;
  }
  for (i32 p = 1; p < i32(PLAYER_COUNT); ++p)
    if (owns[p]) {
      g_aPlayers[p].SetNation(1 + (p - 1) % 61);
      g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
    }
}

// Armies of the nine classes beside the world's cities, owned by the city's owner (sea classes off the
// coast are not sought: the tiles are what is measured).
i32 SpawnArmies(i32 count, u32 seed) {
  std::vector<cFacility*> cities;
  FOR_EACH_FACILITY(f) {
    if (f->m_nType == FACILITY_CITY) cities.push_back(f);
  }
  if (cities.empty()) return 0;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<f32> jitter(-0.012f, 0.012f);
  i32 made = 0;
  for (i32 k = 0; k < count; ++k) {
    const cFacility* c = cities[size_t(k) % cities.size()];
    f32 p[3] = {c->m_afPosition[0] + jitter(rng), c->m_afPosition[1] + jitter(rng), c->m_afPosition[2] + jitter(rng)};
    const f32 l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (f32& x : p) x /= l;
    const f32 heading[3] = {0, 0, 1};
    const u8 owner = c->m_nOwner != 0 ? c->m_nOwner : u8(1 + k % 8);
    if (SpawnUnit(THREAD_SLOT_MAIN, 1 + k % 9, owner, p, heading) != nullptr) ++made;
  }
  return made;
}

// With "--passes": every step of the tick and the frame render waits for the GL work before it
// (glFinish), so the time from one step to the next is that step's own, CPU and rasteriser together.
// The last render step's time includes the present. Only for finding where the time goes: the
// finishes themselves cost, so the frame times measured with it are not the frame's.
struct sStepTimes {
  std::map<std::string, f64> ms;
  std::map<std::string, f64> fragments;  // fragment shader invocations, where the GL counts them
  std::map<std::string, f64> vertices;   // vertex shader invocations
  std::map<std::string, f64> cpu;        // processor time of all the process's threads, rasterisers too
  std::map<std::string, f64> own;        // the main thread's own processor time
  u32 query = 0, vertexQuery = 0;
  std::vector<std::string> order;
  const char* current = nullptr;
  std::chrono::steady_clock::time_point since;
  f64 cpuSince = 0, ownSince = 0;
  i32 frames = 0;
} g_StepTimes;

// Processor time in ms: the calling thread's (CLOCK_THREAD_CPUTIME_ID) or all the process's threads'.
f64 CpuMs(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return f64(t.tv_sec) * 1000.0 + f64(t.tv_nsec) / 1e6;
}
f64 ProcessCpuMs() { return CpuMs(CLOCK_PROCESS_CPUTIME_ID); }

bool CountsFragments() {
  static const bool has = epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
  return has;
}

// With "--walls" the steps are not waited for: each step's time is then the main thread's wall time in
// it, its own work and whatever the driver makes it wait for (a full scene queue, a buffer still in use).
bool g_bStepWalls = false;

void CloseStep() {
  if (!g_bStepWalls) glFinish();
  const auto now = std::chrono::steady_clock::now();
  const f64 cpuNow = ProcessCpuMs(), ownNow = CpuMs(CLOCK_THREAD_CPUTIME_ID);
  GLuint64 fragments = 0, vertices = 0;
  if (CountsFragments() && g_StepTimes.query != 0) {
    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    glEndQuery(GL_VERTEX_SHADER_INVOCATIONS_ARB);
    glGetQueryObjectui64v(g_StepTimes.query, GL_QUERY_RESULT, &fragments);
    glGetQueryObjectui64v(g_StepTimes.vertexQuery, GL_QUERY_RESULT, &vertices);
  }
  if (g_StepTimes.current != nullptr) {
    auto it = g_StepTimes.ms.find(g_StepTimes.current);
    if (it == g_StepTimes.ms.end()) {
      g_StepTimes.order.push_back(g_StepTimes.current);
      it = g_StepTimes.ms.emplace(g_StepTimes.current, 0.0).first;
    }
    it->second += std::chrono::duration<f64, std::milli>(now - g_StepTimes.since).count();
    g_StepTimes.fragments[g_StepTimes.current] += f64(fragments);
    g_StepTimes.vertices[g_StepTimes.current] += f64(vertices);
    g_StepTimes.cpu[g_StepTimes.current] += cpuNow - g_StepTimes.cpuSince;
    g_StepTimes.own[g_StepTimes.current] += ownNow - g_StepTimes.ownSince;
  }
  g_StepTimes.since = now;
  g_StepTimes.cpuSince = cpuNow;
  g_StepTimes.ownSince = ownNow;
}

void OpenQuery() {
  if (!CountsFragments() || g_bStepWalls) return;
  if (g_StepTimes.query == 0) glGenQueries(1, &g_StepTimes.query);
  if (g_StepTimes.vertexQuery == 0) glGenQueries(1, &g_StepTimes.vertexQuery);
  glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, g_StepTimes.query);
  glBeginQuery(GL_VERTEX_SHADER_INVOCATIONS_ARB, g_StepTimes.vertexQuery);
}

bool TimeStep(const char* callText) {
  CloseStep();
  g_StepTimes.current = callText;
  OpenQuery();
  return true;
}

void PrintStepTimes(const char* title) {
  std::printf("game_frame: step times, %s (ms, processor ms of all threads, %s a frame, over %d frames, "
              "0.05 ms and more)\n",
              title, g_bStepWalls ? "the main thread's own processor ms" : "thousands of fragments and of vertices",
              g_StepTimes.frames);
  f64 total = 0, fragments = 0, vertices = 0, cpuTotal = 0, ownTotal = 0;
  const f64 frames = std::max(1, g_StepTimes.frames);
  for (const std::string& name : g_StepTimes.order) {
    const f64 ms = g_StepTimes.ms[name] / frames, k = g_StepTimes.fragments[name] / frames / 1000.0;
    const f64 kv = g_StepTimes.vertices[name] / frames / 1000.0, c = g_StepTimes.cpu[name] / frames;
    const f64 own = g_StepTimes.own[name] / frames;
    total += ms;
    fragments += k;
    vertices += kv;
    cpuTotal += c;
    ownTotal += own;
    if (ms < 0.05) continue;
    if (g_bStepWalls)
      std::printf("  %7.2f %7.2f %7.2f  %s\n", ms, c, own, name.c_str());
    else
      std::printf("  %7.2f %7.2f %8.0f %6.0f  %s\n", ms, c, k, kv, name.c_str());
  }
  if (g_bStepWalls)
    std::printf("  %7.2f %7.2f %7.2f  all steps\n", total, cpuTotal, ownTotal);
  else
    std::printf("  %7.2f %7.2f %8.0f %6.0f  all steps\n", total, cpuTotal, fragments, vertices);
  g_StepTimes = sStepTimes{};
}

// The sun angle that puts the sun over a longitude (the sun circles the z axis); the override counts
// only from 0 up.
f32 SunOver(f64 lonDeg) {
  f32 p[3];
  PointOf(0.0, lonDeg, p);
  f32 a = f32(std::atan2(p[0], p[1]));
  if (a < 0.0f) a += 6.2831853f;
  return a;
}

void RenderFrames(i32 n) {
  for (i32 i = 0; i < n; ++i) DXUTRender3DEnvironment10();
}

f64 ThreadCpuMs() { return CpuMs(CLOCK_THREAD_CPUTIME_ID); }

// The main thread's own processor time of the frames last timed (the tick, the draws' vertex work and
// binning), median: what the rasteriser threads do not do.
f64 g_fMainThreadMs = 0;
// All the process's threads' processor time a frame, median: the work itself, which a machine busy
// with other work stretches far less than the frame's wall time.
f64 g_fAllThreadsMs = 0;

std::vector<f64> TimeFrames(i32 n) {
  std::vector<f64> ms, cpu, all;
  std::vector<u8> pixels(size_t(kWidth) * kHeight * 4);
  for (i32 i = 0; i < n; ++i) {
    const f64 c0 = ThreadCpuMs(), a0 = ProcessCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    DXUTRender3DEnvironment10();
    if (g_StepTimes.current != nullptr) {
      CloseStep();
      g_StepTimes.current = nullptr;
      if (g_StepTimes.query != 0) glDeleteQueries(1, &g_StepTimes.query);
      if (g_StepTimes.vertexQuery != 0) glDeleteQueries(1, &g_StepTimes.vertexQuery);
      g_StepTimes.query = g_StepTimes.vertexQuery = 0;
      ++g_StepTimes.frames;
    }
    // Reading one pixel waits for the frame to finish.
    cRenderStates::m_pDevice->ReadPixels(cRenderStates::m_pRTView_Main_Screen, 0, 0, 1, 1, pixels.data());
    ms.push_back(std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - t0).count());
    cpu.push_back(ThreadCpuMs() - c0);
    all.push_back(ProcessCpuMs() - a0);
  }
  std::sort(ms.begin(), ms.end());
  std::sort(cpu.begin(), cpu.end());
  std::sort(all.begin(), all.end());
  g_fMainThreadMs = cpu[cpu.size() / 2];
  g_fAllThreadsMs = all[all.size() / 2];
  return ms;
}

struct sMeasure {
  f64 median, p95, mainThread, allThreads;
};

// Sixty frames of the start view with the sun held by day over Europe or on its night side, after ten
// frames to settle; with "--passes" twenty more frames with the step times.
sMeasure Measure(bool night, bool passes, const char* what) {
  g_fSunAngleOverride = SunOver(night ? -170.0 : 10.0);
  RenderFrames(10);
  const std::vector<f64> ms = TimeFrames(60);
  const sMeasure m = {ms[ms.size() / 2], ms[size_t(f64(ms.size()) * 0.95)], g_fMainThreadMs, g_fAllThreadsMs};
  if (passes) {
    SetGameStepHook(TimeStep);
    TimeFrames(20);
    SetGameStepHook(nullptr);
    const std::string title = std::string(what) + (night ? ", by night" : ", by day");
    PrintStepTimes(title.c_str());
  }
  return m;
}

bool Shot(const std::string& folder, const char* name) {
  std::vector<u8> rgba(size_t(kWidth) * kHeight * 4);
  if (!cRenderStates::m_pDevice->ReadPixels(cRenderStates::m_pRTView_Main_Screen, 0, 0, kWidth, kHeight, rgba.data()))
    return false;
  const std::string path = folder + "/" + name + ".png";
  const bool ok = WriteRgbaPng(path, kWidth, kHeight, rgba);
  std::printf("game_frame: %s %s\n", path.c_str(), ok ? "written" : "FAILED");
  return ok;
}


void LatLonOf(const f32 p[3], f64* lat, f64* lon) {
  *lat = std::asin(std::max(-1.0f, std::min(1.0f, p[2]))) * 180.0 / 3.14159265358979;
  *lon = -std::atan2(p[1], p[0]) * 180.0 / 3.14159265358979;
}

// A player in play with a nation of its own (for the armies the pictures set up).
void EnsurePlayer(u8 p, i32 nation) {
  if (g_aPlayers[p].m_nKind == PLAYER_NONE) {
    g_aPlayers[p].SetNation(nation);
    g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
  }
}

cUnit* SpawnAt(i32 type, u8 owner, f64 lat, f64 lon) {
  f32 p[3];
  PointOf(lat, lon, p);
  const f32 heading[3] = {0, 0, 1};
  return SpawnUnit(THREAD_SLOT_MAIN, type, owner, p, heading);
}

// A land battle in northern France between two sides at war, seen close: its badge, the outline box
// around its armies and, once they take damage, the smoke and sparks in their close-ups.
void ShootBattle(const std::string& folder) {
  const u8 a = 1, b = 2;
  EnsurePlayer(a, 3);
  EnsurePlayer(b, 9);
  SetRelation(a, b, RELATION_WAR);
  SetRelation(b, a, RELATION_WAR);
  const f64 lat = 49.6, lon = 2.9;
  cUnit* first[2] = {};
  std::vector<cUnit*> all;
  for (int k = 0; k < 6; ++k) {
    const u8 owner = k % 2 == 0 ? a : b;
    const i32 type = k < 4 ? UNIT_CAVALRY : UNIT_INFANTRY;
    cUnit* u = SpawnAt(type, owner, lat + 0.06 * (k / 2) - 0.06, lon + (k % 2 == 0 ? -0.09 : 0.09));
    if (u == nullptr) continue;
    all.push_back(u);
    if (first[k % 2] == nullptr) first[k % 2] = u;
  }
  if (first[0] == nullptr || first[1] == nullptr) {
    std::printf("game_frame: no armies for the battle picture\n");
    return;
  }
  // Side a plays at this machine for the picture: its battle gets a row of info tags at the side.
  const i32 savedLocal = g_iLocalPlayer;
  g_iLocalPlayer = a;
  StartBattle(THREAD_SLOT_MAIN, first[0], first[1]);
  const i32 battle = first[0]->m_iBattle;
  if (battle < 0) {
    std::printf("game_frame: the battle did not start\n");
    g_iLocalPlayer = savedLocal;
    return;
  }
  for (cUnit* u : all)
    if (u->m_iBattle < 0) g_aBattles[battle].AddUnit(THREAD_SLOT_MAIN, u);
  f32 p[3];
  PointOf(lat, lon, p);
  JumpCameraTo(p[0], p[1], p[2], -2);
  RenderFrames(40);
  u32 particles = 0;
  for (const cDamageParticle& d : g_aDamageParticles) particles += d.kind != PARTICLE_FREE;
  f32 weakest = 1.0f;
  for (cUnit* u : all) weakest = std::min(weakest, u->m_fStrength);
  std::printf("game_frame: battle %d with %d armies, the weakest at %.0f%%, %u damage particles\n", battle,
              g_aBattles[battle].m_nCount, 100.0 * weakest, particles);
  Shot(folder, "battle");
  g_iLocalPlayer = savedLocal;
  ResetBattleMarkers();  // the rows belong to the side that played for the picture
}

// Every army class in a close-up through each of the six camera kinds, shown as the armies' info tags
// on a plain background: a row per class, a column per kind.
void ShootCloseupShots(const std::string& folder) {
  const u8 owner = 1;
  EnsurePlayer(owner, 3);
  struct sPlace {
    i32 type;
    f64 lat, lon;
  } places[] = {{UNIT_INFANTRY, 47.0, 4.0},    {UNIT_CAVALRY, 46.5, 4.6},   {UNIT_FRIGATE, 45.6, -4.0},
                {UNIT_CARRIER, 45.0, -5.2},    {UNIT_BATTLESHIP, 44.6, -3.6}, {UNIT_TRANSPORT, 46.0, -6.0},
                {UNIT_NUKE_LAUNCHER, 47.5, 5.2}, {UNIT_FIGHTER, 46.2, 2.8},   {UNIT_BOMBER, 45.6, 2.0}};
  const u8 kinds[6] = {MINI_CAM_FOLLOW, MINI_CAM_FOLLOW_VEHICLE, MINI_CAM_FOLLOW_BEHIND, MINI_CAM_FOLLOW_ISOMETRIC,
                       MINI_CAM_CIRCLE, MINI_CAM_FIXED};
  const char* kindNames[6] = {"follow", "vehicle", "behind", "isometric", "circle", "fixed"};
  cUnit* armies[9] = {};
  for (int r = 0; r < 9; ++r) armies[r] = SpawnAt(places[r].type, owner, places[r].lat, places[r].lon);
  f32 centre[3];
  PointOf(46.0, 0.0, centre);
  JumpCameraTo(centre[0], centre[1], centre[2], 1);
  RenderFrames(4);
  cMiniRender* views[9][6] = {};
  for (int r = 0; r < 9; ++r) {
    if (armies[r] == nullptr) continue;
    const f32* cv = g_aUnitTypes[armies[r]->m_nType].m_afCloseUp;
    const f32 distance[6] = {cv[2], cv[2], cv[0], cv[4], cv[0], cv[3]};
    for (int c = 0; c < 6; ++c) {
      cMiniRender* m = AllocMiniRender();
      if (m == nullptr) break;
      m->Clear();
      const PoolHandle h = GetUnitHandle(armies[r]);
      m->SetupUnitView(g_GameClock.timeMs, &h, 1);
      delete m->m_pCamera;
      m->m_pCamera = CreateMiniRenderCam(kinds[c]);
      if (m->m_pCamera == nullptr) continue;
      if (kinds[c] == MINI_CAM_FIXED)
        m->m_pCamera->InitWithDistance(distance[c]);
      else
        m->m_pCamera->InitFollow(distance[c], 0);
      m->m_fPriority = 0.0f;  // rendered here, never chosen by the frame budget
      views[r][c] = m;
    }
  }
  for (int pass = 0; pass < 2; ++pass) {
    const u32 t = g_GameClock.timeMs + u32(pass);
    for (auto& row : views)
      for (cMiniRender* m : row) {
        if (m == nullptr || m->m_pCamera == nullptr) continue;
        m->m_pCamera->UpdateCamera(t, m);
        m->RenderToSheet(t);
        m->m_nPrevCellTime = m->m_anCellTime[m->m_iCell];
        m->m_anCellTime[m->m_iCell] = t;
        m->m_iCell = 1 - m->m_iCell;
      }
  }
  cGpuDevice* dev = cRenderStates::m_pDevice;
  cGpuRenderTargetView* main = cRenderStates::m_pRTView_Main_Screen;
  dev->OMSetRenderTargets(1, &main, cRenderStates::m_pDSV_Main_Screen);
  SetViewportToBackBuffer();
  const f32 grey[4] = {0.12f, 0.13f, 0.15f, 1.0f}, white[4] = {1, 1, 1, 1};
  dev->ClearRenderTargetView(main, grey);
  dev->ClearDepthStencilView(cRenderStates::m_pDSV_Main_Screen, GPU_CLEAR_DEPTH, 1.0f, 0);
  const f32 savedDim = g_fScreenDim;
  g_fScreenDim = 0.0f;
  ResetQuadQueue();
  ResetScreenTextQueues();
  const f32 h = 0.048f, w = h * f32(kHeight) * 1.25f / f32(kWidth);
  for (int c = 0; c < 6; ++c) QueueSmallLabel(kindNames[c], 1, 0.2f + 0.125f * f32(c) - w, 0.02f, 999.9f, white, 256, 1.0f);
  for (int r = 0; r < 9; ++r) {
    if (armies[r] == nullptr) continue;
    QueueSmallLabel(g_aUnitTypes[armies[r]->m_nType].m_Names.full, 1, 0.01f, 0.1f + 0.1f * f32(r), 999.9f, white, 256, 1.0f);
    for (int c = 0; c < 6; ++c)
      if (views[r][c] != nullptr)
        DrawEntityInfoTag(THREAD_SLOT_MAIN, armies[r], nullptr, views[r][c], owner, 0.2f + 0.125f * f32(c),
                          0.1f + 0.1f * f32(r), w, h, nullptr, -1.0f, -1, -1.0f, -1.0f, -1.0f, nullptr, 0, 1.0f, 0);
  }
  FlushQuadQueue(0, 1);
  ResetQuadQueue();
  g_fScreenDim = savedDim;
  Shot(folder, "closeup_shots");
  for (auto& row : views)
    for (cMiniRender*& m : row) ReleaseMiniRender(&m);
}

// The first bridge of the world's data, seen close.
void ShootBridge(const std::string& folder) {
  if (g_nBridges == 0) {
    std::printf("game_frame: the world has no bridges\n");
    return;
  }
  for (u32 i = 0; i < g_nBridges && i < BRIDGE_CAPACITY; ++i) {
    f64 la, lo, lb, lob;
    LatLonOf(g_aBridges[i].m_afEndA, &la, &lo);
    LatLonOf(g_aBridges[i].m_afEndB, &lb, &lob);
    std::printf("game_frame: bridge %u from %.2f, %.2f to %.2f, %.2f\n", i, la, lo, lb, lob);
  }
  const u32 pick = g_nBridges > kBridgeShown ? kBridgeShown : 0;
  f32 mid[3];
  for (int j = 0; j < 3; ++j) mid[j] = g_aBridges[pick].m_afEndA[j] + g_aBridges[pick].m_afEndB[j];
  const f32 l = std::sqrt(mid[0] * mid[0] + mid[1] * mid[1] + mid[2] * mid[2]);
  if (!(l > 0)) return;
  for (f32& x : mid) x /= l;
  JumpCameraTo(mid[0], mid[1], mid[2], -2);
  RenderFrames(8);
  Shot(folder, "bridge");
}

}  // namespace

int main(int argc, char** argv) {
  std::string shots;
  bool passes = false;
  for (int i = 1; i < argc; ++i) {
    if (i + 1 < argc && std::strcmp(argv[i], "--screenshots") == 0) shots = argv[i + 1];
    if (std::strcmp(argv[i], "--passes") == 0) passes = true;
    if (std::strcmp(argv[i], "--walls") == 0) passes = g_bStepWalls = true;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("TELVARO_NO_MESSAGE_BOX", "1", 1);
  InitSettings();
  const char* const args[] = {"/windowed"};
  DXUTParseCommandLine(1, args);
  InitGameOnce();
  StartLevel(OPERATION_EMPTY_BACKDROP);
  LoadLevelFacilities();
  AssignNations();
  const i32 facilities = i32(g_FacilityPool.m_nLiveCount);
  const i32 armies = SpawnArmies(2000, 7);
  g_iLocalPlayer = 63;
  if (DXUTCreateWindow("Telvaro.") != SHELL_OK || DXUTCreateDevice(true, kWidth, kHeight) != SHELL_OK) {
    std::fprintf(stderr, "game_frame: no GL 3.3 window and device\n");
    return 1;
  }
  std::printf("game_frame: %d facilities, %d armies\n", facilities, armies);
  f32 europe[3];
  PointOf(48.0, 10.0, europe);
  JumpCameraTo(europe[0], europe[1], europe[2], 1);
  // The first frames after a view opens render the new close-ups, twelve a frame, until every visible
  // army has a picture; the steady frame renders five.
  const std::vector<f64> opening = TimeFrames(20);
  i32 warm = 0;
  for (; warm < 600; ++warm) {
    bool urgent = false;
    for (const cMiniRender& m : g_aMiniRenders) urgent = urgent || (m.m_bInUse && m.m_fPriority >= 999.9f);
    if (!urgent) break;
    DXUTRender3DEnvironment10();
  }
  std::printf("game_frame: %u close-ups in use, %d more frames until none is waiting for its first picture\n",
              g_nMiniRenderCount, warm);
  // The figures hold the sun still, once by day over Europe and once by night (the city lights), so
  // that a slow frame does not bring the night sooner and the frames with and without the armies
  // see the same sky.
  sMeasure full[2];
  for (int n = 0; n < 2; ++n) full[n] = Measure(n == 1, passes, "with armies and facilities");
  g_fSunAngleOverride = -1.0f;  // the pictures take the sun as the game moves it
  if (!shots.empty()) {
    struct sView {
      const char* name;
      f64 lat, lon;
      i32 zoom;
    } views[] = {{"start_view", 48.0, 10.0, 2}, {"europe_zoomed", 50.0, 8.0, 0}, {"close_armies", 51.5, 0.0, -2},
                 {"asia", 30.0, 110.0, 1}, {"americas", 38.0, -90.0, 1}, {"arctic", 78.0, 20.0, 0},
                 {"antarctic", -72.0, 60.0, 3}};
    auto shoot = [&](const sView& v) {
      f32 p[3];
      PointOf(v.lat, v.lon, p);
      JumpCameraTo(p[0], p[1], p[2], v.zoom);
      RenderFrames(8);
      Shot(shots, v.name);
    };
    for (const sView& v : views) shoot(v);
    // Europe by night (the city lights), the sun held as the night line holds it: the measured view,
    // closer, and farther out to the whole globe.
    {
      const sView nights[] = {{"night_start_view", 48.0, 10.0, 1}, {"night_close", 50.0, 8.0, -1},
                              {"night_wide", 45.0, 15.0, 3}, {"night_globe", 40.0, 20.0, 5}};
      g_fSunAngleOverride = SunOver(-170.0);
      for (const sView& v : nights) shoot(v);
      g_fSunAngleOverride = -1.0f;
    }
    // Air ranges: the fighter outline of the player owning the most airstrips, held shown.
    {
      i32 count[PLAYER_COUNT] = {}, best = 1;
      FOR_EACH_FACILITY(f) {
        if (f->m_nType == FACILITY_AIRBASE && f->m_nOwner < PLAYER_COUNT) ++count[f->m_nOwner];
      }
      for (i32 p = 1; p < i32(PLAYER_COUNT); ++p)
        if (count[p] > count[best]) best = p;
      f32 p[3];
      PointOf(40.0, -95.0, p);
      FOR_EACH_FACILITY(f) {
        if (f->m_nType == FACILITY_AIRBASE && f->m_nOwner == best) {
          p[0] = f->m_afPosition[0], p[1] = f->m_afPosition[1], p[2] = f->m_afPosition[2];
          break;
        }
      }
      JumpCameraTo(p[0], p[1], p[2], 3);
      for (int i = 0; i < 8; ++i) {
        g_aPlayers[best].m_fFighterRangeFade = 1.0f;
        g_aPlayers[best].m_fBomberRangeFade = 0.6f;
        DXUTRender3DEnvironment10();
      }
      Shot(shots, "air_ranges");
      g_aPlayers[best].m_fFighterRangeFade = g_aPlayers[best].m_fBomberRangeFade = 0.0f;
    }
    // A nuclear fireball over a city, queued each frame as a detonating base does.
    {
      const cFacility* city = nullptr;
      FOR_EACH_FACILITY(f) {
        if (f->m_nType == FACILITY_CITY) {
          city = f;
          break;
        }
      }
      if (city != nullptr) {
        JumpCameraTo(city->m_afPosition[0], city->m_afPosition[1], city->m_afPosition[2], 1);
        for (int i = 0; i < 8; ++i) {
          g_NuclearExplosionList[0] = {8.0f,
                                       {city->m_afPosition[0] * 401.0f, city->m_afPosition[1] * 401.0f,
                                        city->m_afPosition[2] * 401.0f}};
          g_nNuclearExplosions = 1;
          DXUTRender3DEnvironment10();
        }
        Shot(shots, "nuclear_explosion");
      }
    }
    // These three by day, whatever the clock says: the sun held over France.
    f32 france[3];
    PointOf(47.0, 2.0, france);
    g_fSunAngleOverride = std::atan2(france[0], france[1]);
    ShootBridge(shots);
    ShootBattle(shots);
    ShootCloseupShots(shots);
    g_fSunAngleOverride = -1.0f;
    // The first close-up atlas: the close-ups' own pictures, two cells each.
    const i32 aw = g_MiniRenderCellWidth * 10, ah = g_MiniRenderCellHeight * 10;
    std::vector<u8> atlas(size_t(aw) * ah * 4);
    if (cRenderStates::m_pDevice->ReadPixels(cMiniRenderSheets::m_aSheets[0].m_pRTV, 0, 0, u32(aw), u32(ah), atlas.data()))
      std::printf("game_frame: %s/closeup_atlas.png %s\n", shots.c_str(),
                  WriteRgbaPng(shots + "/closeup_atlas.png", aw, ah, atlas) ? "written" : "FAILED");
    JumpCameraTo(europe[0], europe[1], europe[2], 1);
    RenderFrames(4);
  }
  // The same view without the world's armies and facilities: the world view's share.
  ClearUnitPoolAtLevelEnd();
  ClearFacilityPool();
  RenderFrames(10);
  for (int n = 0; n < 2; ++n) {
    const sMeasure bare = Measure(n == 1, passes, "without armies and facilities");
    const f64 share = full[n].median - bare.median;
    std::printf("game frame %dx%d by %s: median %.2f ms, p95 %.2f ms; without armies and facilities median %.2f ms; "
                "world view share %.2f ms (%.0f%%); main thread's own time median %.2f ms (%.2f ms without); "
                "all threads' processor time median %.1f ms (%.1f ms without)\n",
                kWidth, kHeight, n == 1 ? "night" : "day", full[n].median, full[n].p95, bare.median, share,
                100.0 * share / (full[n].median > 0 ? full[n].median : 1), full[n].mainThread, bare.mainThread,
                full[n].allThreads, bare.allThreads);
  }
  std::printf("game_frame: the first 20 frames of the view (the sun as the game moves it): median %.2f ms\n",
              opening[opening.size() / 2]);
  g_fSunAngleOverride = -1.0f;
  DXUTShutdown(0);
  return 0;
}
