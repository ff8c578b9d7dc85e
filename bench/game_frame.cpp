// The whole game frame on the GL backend at 1024 x 768: the game started as the program starts it, the
// world's facilities from its placement file, 2000 armies of every class spread over the world, and
// frames ticked and rendered as the main loop does. Prints the median and 95th percentile frame times
// and the world view's share (the same frames with the armies and facilities taken away). With
// "--screenshots <folder>" it writes the scene of a few views as PNG. Runs from the run folder (it
// reads the game's data beside itself).
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "campaign/operations.h"
#include "campaign/settings.h"
#include "core/clocks.h"
#include "core/png_writer.h"
#include "game/game.h"
#include "game/shell.h"
#include "render/camera_control.h"
#include "render/globe_harness_local.h"
#include "render/render_states.h"
#include "view/mini_renders.h"
#include "world/army_manager.h"
#include "world/nuclear_bases.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/units.h"

namespace {

constexpr i32 kWidth = 1024, kHeight = 768;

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

void RenderFrames(i32 n) {
  for (i32 i = 0; i < n; ++i) DXUTRender3DEnvironment10();
}

std::vector<f64> TimeFrames(i32 n) {
  std::vector<f64> ms;
  std::vector<u8> pixels(size_t(kWidth) * kHeight * 4);
  for (i32 i = 0; i < n; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    DXUTRender3DEnvironment10();
    // Reading one pixel waits for the frame to finish.
    cRenderStates::m_pDevice->ReadPixels(cRenderStates::m_pRTView_Main_Screen, 0, 0, 1, 1, pixels.data());
    ms.push_back(std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms;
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

}  // namespace

int main(int argc, char** argv) {
  std::string shots;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--screenshots") == 0) shots = argv[i + 1];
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
  const std::vector<f64> full = TimeFrames(60);
  if (!shots.empty()) {
    struct sView {
      const char* name;
      f64 lat, lon;
      i32 zoom;
    } views[] = {{"start_view", 48.0, 10.0, 2}, {"europe_zoomed", 50.0, 8.0, 0}, {"close_armies", 51.5, 0.0, -2},
                 {"asia", 30.0, 110.0, 1}, {"americas", 38.0, -90.0, 1}};
    for (const sView& v : views) {
      f32 p[3];
      PointOf(v.lat, v.lon, p);
      JumpCameraTo(p[0], p[1], p[2], v.zoom);
      RenderFrames(8);
      Shot(shots, v.name);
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
  const std::vector<f64> bare = TimeFrames(60);
  const f64 median = full[full.size() / 2], p95 = full[size_t(f64(full.size()) * 0.95)];
  const f64 bareMedian = bare[bare.size() / 2];
  std::printf("game frame %dx%d: median %.2f ms, p95 %.2f ms; without armies and facilities median %.2f ms; "
              "world view share %.2f ms (%.0f%%); the first 20 frames of the view: median %.2f ms\n",
              kWidth, kHeight, median, p95, bareMedian, median - bareMedian,
              100.0 * (median - bareMedian) / (median > 0 ? median : 1), opening[opening.size() / 2]);
  DXUTShutdown(0);
  return 0;
}
