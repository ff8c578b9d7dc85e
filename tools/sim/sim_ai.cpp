/*
 * Drives the computer players in a headless run, measures them, and draws the world as a picture.
 * After the start, each tick's step samples the latest pass figures; once a day the report prints
 * the difference between the running counters and a mark taken at the previous report, then moves
 * the mark. Stopping ends and joins the threads that the threaded mode starts. The picture is
 * drawn from the world as it stands and changes none of this state.
 */
#include "tools/sim/sim_ai.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/globe_mapping.h"
#include "core/png_writer.h"
#include "core/worker_threads.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/ai/ai_state.h"
#include "navigation/ai_mesh.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "navigation/route_requests.h"
#include "world/battles.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/units.h"

namespace {
// Both stay empty unless the threaded mode runs. They must be joined before the program ends,
// because destroying a joinable std::thread terminates it.
std::thread g_AIThread;
std::thread g_RouteThread;

// What the day's lines compare against: the counters at the start of the day.
struct cDayMark {
  cAIOrderStats m_Stats;
  u32 m_nPasses = 0;
  u32 m_nReplayFrames = 0;
  i32 m_anBattles[64] = {};
  i32 m_anWon[64] = {};
  i32 m_anCaptures[64] = {};
};
cDayMark g_DayMark;
// The pass number last sampled, so a pass that spans several ticks is counted once.
u32 g_nPassesSeen = 0;
std::vector<f64> g_afDayPassMs;
f64 g_fDaySnapshotMs = 0;
f64 g_fDayReplayMs = 0;

// Takes a copy, so sorting leaves the caller's list alone. The rank is rounded: of 10 values, q =
// 0.95 gives index 9 and 0.5 gives index 5.
f64 Percentile(std::vector<f64> v, f64 q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[size_t(q * f64(v.size() - 1) + 0.5)];
}
}  // namespace

bool StartSimAI(eSimAIMode mode) {
  if (mode == SIM_AI_OFF) {
    g_bAIDisabled = 1;
    return true;
  }
  // The map, the AI mesh and the distance tables are loaded with the level.
  InitUnitTypeMasks();
  ClearRouteRequests();
  ResetAIThreadState();
  ResetAIForLevel();
  SetAISyncMode(mode == SIM_AI_SYNC);
  if (mode == SIM_AI_THREADED) {
    ResetThreadStartFlag();
    // The flag is raised before the thread exists, so it cannot overwrite the thread's own
    // clearing when AIThreadMain returns.
    g_abWorkerThreadRunning[WORKER_THREAD_AI].store(true);
    g_AIThread = std::thread([] {
      AIThreadMain();
      g_abWorkerThreadRunning[WORKER_THREAD_AI].store(false);
    });
    g_RouteThread = std::thread(RouteThreadMain);
  }
  g_DayMark = cDayMark{};
  return true;
}

void StopSimAI() {
  StopAIPass(THREAD_SLOT_MAIN);
  if (g_AIThread.joinable() || g_RouteThread.joinable()) {
    // The stopping flag goes up before the event is set, so a thread woken by it finds the flag.
    // In the modes without threads this block is skipped.
    g_bWorkerThreadsStopping.store(true, std::memory_order_release);
    RaiseAIAbort();
    g_hAIPassEvent.Set();
    if (g_AIThread.joinable()) g_AIThread.join();
    if (g_RouteThread.joinable()) g_RouteThread.join();
  }
}

void StepSimAI(eSimAIMode mode) {
  // The world's tick ran the scheduler; here only its figures are taken.
  if (mode == SIM_AI_OFF) return;
  // Only the latest pass's figures are sampled, so if two passes finish between steps, the earlier
  // one is not recorded.
  if (g_AIPassReport.m_nPasses != g_nPassesSeen) {
    g_nPassesSeen = g_AIPassReport.m_nPasses;
    g_afDayPassMs.push_back(g_AIPassReport.m_fLastPassMs);
    g_fDaySnapshotMs += g_AIPassReport.m_fLastSnapshotMs;
  }
}

void PrintSimAIDay(i32 day) {
  i32 armies[64] = {}, cities[64] = {};
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_nOwner < 64 && u->m_fStrength > 0) ++armies[u->m_nOwner];
  }
  FOR_EACH_FACILITY(f) {
    if (f->m_nType == FACILITY_CITY && f->m_nOwner < 64) ++cities[f->m_nOwner];
  }
  const cAIOrderStats& s = g_AIOrderStatsSeen;
  // A reference to the mark, not a copy: all lines must be printed before the mark moves at the
  // end.
  const cAIOrderStats& m = g_DayMark.m_Stats;
  for (i32 p = 0; p < 64; ++p) {
    if (g_aPlayers[p].m_nKind == PLAYER_NONE && armies[p] == 0 && cities[p] == 0) continue;
    std::printf("day %d nation %d armies %d cities %d funds %.0f battles %d won %d captures %d records %u\n", day, p,
                armies[p], cities[p], f64(g_aPlayers[p].m_fFunds), g_nBattlesFoughtByPlayer[p] - g_DayMark.m_anBattles[p],
                g_nBattlesWonByPlayer[p] - g_DayMark.m_anWon[p], g_nCapturesByPlayer[p] - g_DayMark.m_anCaptures[p],
                s.m_anRecordsByPlayer[p] - m.m_anRecordsByPlayer[p]);
    g_DayMark.m_anBattles[p] = g_nBattlesFoughtByPlayer[p];
    g_DayMark.m_anWon[p] = g_nBattlesWonByPlayer[p];
    g_DayMark.m_anCaptures[p] = g_nCapturesByPlayer[p];
  }
  // The line below prints entries 0 to 5 as builds, transfers, merges, money, surrenders and
  // nuclear, so the labels depend on the order of the queues.
  u32 q[AI_QUEUE_COUNT], qd[AI_QUEUE_COUNT];
  for (u32 i = 0; i < AI_QUEUE_COUNT; ++i) {
    q[i] = s.m_anQueued[i] - m.m_anQueued[i];
    qd[i] = s.m_anQueueDrops[i] - m.m_anQueueDrops[i];
  }
  std::printf("day %d orders records %u builds %u transfers %u merges %u money %u surrenders %u nuclear %u "
              "drops records %u queues %u\n",
              day, s.m_nRecords - m.m_nRecords, q[0], q[1], q[2], q[3], q[4], q[5], s.m_nRecordDrops - m.m_nRecordDrops,
              qd[0] + qd[1] + qd[2] + qd[3] + qd[4] + qd[5]);
  std::printf("day %d cost passes %u pass p50 %.2f p95 %.2f max %.2f ms snapshot %.2f ms replay frames %u\n", day,
              u32(g_afDayPassMs.size()), Percentile(g_afDayPassMs, 0.5), Percentile(g_afDayPassMs, 0.95),
              g_afDayPassMs.empty() ? 0.0 : *std::max_element(g_afDayPassMs.begin(), g_afDayPassMs.end()),
              g_afDayPassMs.empty() ? 0.0 : g_fDaySnapshotMs / f64(g_afDayPassMs.size()),
              g_AIPassReport.m_nReplayFrames - g_DayMark.m_nReplayFrames);
  g_DayMark.m_Stats = s;
  g_DayMark.m_nReplayFrames = g_AIPassReport.m_nReplayFrames;
  g_afDayPassMs.clear();
  g_fDaySnapshotMs = 0;
  g_fDayReplayMs = 0;
}

bool WriteSimPicture(const std::string& path) {
  // Four pixels per degree both ways; latitude 0, longitude 0 falls on pixel (720, 360).
  const u32 w = 1440, h = 720;
  std::vector<u8> rgb(size_t(w) * h * 3, 0);
  rgb.assign(rgb.size(), 0);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = 8;
    rgb[i + 1] = 16;
    rgb[i + 2] = 40;
  }
  auto toPixel = [&](const f32 v[3], i32* x, i32* y) {
    const double d[3] = {v[0], v[1], v[2]};
    double lat = 0, lon = 0;
    globe_mapping::VectorToLatLon(d, &lat, &lon);
    *x = i32((lon * 180.0 / globe_mapping::kPi + 180.0) / 360.0 * w);
    *y = i32((90.0 - lat * 180.0 / globe_mapping::kPi) / 180.0 * h);
  };
  auto put = [&](i32 x, i32 y, u8 r, u8 g, u8 b) {
    // Drops what falls outside, such as parts of rings and dots at the border. Longitude 180 maps
    // to x = 1440, also one past the edge.
    if (x < 0 || y < 0 || x >= i32(w) || y >= i32(h)) return;
    u8* p = &rgb[(size_t(y) * w + size_t(x)) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
  };
  auto dot = [&](const f32 v[3], i32 radius, u8 r, u8 g, u8 b) {
    i32 x, y;
    toPixel(v, &x, &y);
    for (i32 dy = -radius; dy <= radius; ++dy)
      for (i32 dx = -radius; dx <= radius; ++dx)
        if (dx * dx + dy * dy <= radius * radius) put(x + dx, y + dy, r, g, b);
  };
  // Coasts: every edge to the next vertex, sampled.
  for (u32 i = 0; i < g_nMapNodes; ++i) {
    const cMapNode& a = g_aMapNodes[i];
    if (a.m_nNext >= g_nMapNodes) continue;
    const f32* p = a.m_afPos;
    const f32* q = g_aMapNodes[a.m_nNext].m_afPos;
    for (i32 k = 0; k <= 8; ++k) {
      const f32 t = f32(k) / 8.0f;
      // Interpolating in space, not in latitude and longitude, keeps an edge that crosses the
      // 180th meridian from being drawn across the whole picture.
      f32 v[3] = {p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t, p[2] + (q[2] - p[2]) * t};
      i32 x, y;
      toPixel(v, &x, &y);
      put(x, y, 200, 200, 200);
    }
  }
  auto colourOf = [](u8 owner, u8 out[3]) {
    if (owner >= 64) {
      out[0] = out[1] = out[2] = 90;
      return;
    }
    for (i32 k = 0; k < 3; ++k) out[k] = u8(std::clamp(g_aPlayers[owner].m_afColour[k], 0.0f, 1.0f) * 255.0f);
  };
  // Later marks cover earlier ones: armies, then cities, then battle rings, all over the coasts.
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_fStrength <= 0) continue;
    u8 c[3];
    colourOf(u->m_nOwner, c);
    dot(u->m_afPosition, 0, c[0], c[1], c[2]);
  }
  FOR_EACH_FACILITY(f) {
    if (f->m_nType != FACILITY_CITY) continue;
    u8 c[3];
    colourOf(f->m_nOwner, c);
    dot(f->m_afPosition, 2, c[0], c[1], c[2]);
  }
  for (const cBattle& b : g_aBattles) {
    if (b.m_nCount <= 0) continue;
    i32 x, y;
    toPixel(b.m_afPosition, &x, &y);
    for (i32 a = 0; a < 32; ++a) {
      const f64 t = a * 2 * globe_mapping::kPi / 32;
      put(x + i32(std::lround(5 * std::cos(t))), y + i32(std::lround(5 * std::sin(t))), 255, 40, 40);
    }
  }
  if (!WriteRgbPng(path, i32(w), i32(h), rgb)) {
    std::fprintf(stderr, "telvaro-sim: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}
