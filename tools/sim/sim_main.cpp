// telvaro-sim: loads the run folder's map and placement files as the game does (or, when asked, a
// test world of the world builder, or a synthetic operation), runs the world's tick headless for
// some game days and reports per nation and the tick's cost; or plays one scenario.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/clocks.h"
#include "core/math_random.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/route_requests.h"
#include "tools/sim/sim_ai.h"
#include "navigation/ai_mesh.h"
#include "navigation/map_graph.h"
#include "tools/sim/sim_scenario.h"
#include "tools/sim/sim_scenarios.h"
#include "tools/worldbuilder/world_builder.h"
#include "world/army_manager.h"
#include "world/battles.h"
#include "world/calendar.h"
#include "world/facilities.h"
#include "world/placement.h"
#include "world/players.h"
#include "world/world_links.h"
#include "world/world_tick.h"

namespace {
// The settings of one run, with the defaults used when an option is absent. The strings point into
// argv and are not owned.
struct cOptions {
  f32 m_fDays = 30;
  f32 m_fScale = 1;
  u32 m_nSeed = 1;
  u32 m_nTickMs = 16;
  const char* m_pOperation = nullptr;
  const char* m_pFolder = nullptr;
  bool m_bSynthetic = false;
  bool m_bUnpaced = false;
  i32 m_nStartArmies = 0;
  f32 m_fFunds = 0;
  eSimAIMode m_eAI = SIM_AI_SYNC;
  const char* m_pPicture = nullptr;
  const char* m_pTestWorld = nullptr;
  const char* m_pScenario = nullptr;
  i32 m_nCount = 0;
  cSimScenario m_Scenario;
};

void PrintUsage() {
  std::printf(
      "usage: telvaro-sim [--days N] [--scale S] [--seed N] [--tick-ms N]\n"
      "                   [--placement FOLDER] [--operation STEM] [--synthetic [--nations N]]\n"
      "                   [--test-world square|bay|strait|lake] [--scenario NAME [--count N]]\n"
      "                   [--ai sync|threaded|off] [--unpaced] [--picture FILE.png]\n"
      "                   [--start-armies N] [--funds M]\n"
      "Runs the world for N game days at time scale S without a window, on the map of data/ beside\n"
      "the program (or a test world of the world builder). Without --synthetic the placement files\n"
      "come from FOLDER (default: data/placement/ beside the program). Scenarios: shipping, transport,\n"
      "repair, flight, nuke, battles (--count N battles).\n"
      "Every nation is a computer player: --ai sync runs the passes on this thread (the default),\n"
      "threaded on their own (ticks paced to real time unless --unpaced), off not at all. Each game day\n"
      "prints one line per nation and the passes' orders and cost. --picture writes FILE-first.png and\n"
      "FILE-last.png. --start-armies puts N infantry beside every city of a nation; --funds gives each\n"
      "nation M $M.\n");
}

bool ParseOptions(int argc, char** argv, cOptions* o) {
  for (int i = 1; i < argc; ++i) {
    // Takes the next argument as the value and moves i past it, so the loop does not read it as an
    // option.
    auto next = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "telvaro-sim: %s needs a value\n", name);
        return nullptr;
      }
      return argv[++i];
    };
    const char* a = argv[i];
    const char* v = nullptr;
    // Each test takes its value only when the name matches. If the value is missing, v stays null,
    // the test fails, no later name matches either, and the final else rejects the command line.
    if (!std::strcmp(a, "--days") && (v = next(a))) o->m_fDays = f32(std::atof(v));
    else if (!std::strcmp(a, "--scale") && (v = next(a))) o->m_fScale = f32(std::atof(v));
    else if (!std::strcmp(a, "--seed") && (v = next(a))) o->m_nSeed = u32(std::strtoul(v, nullptr, 10));
    else if (!std::strcmp(a, "--tick-ms") && (v = next(a))) o->m_nTickMs = u32(std::strtoul(v, nullptr, 10));
    else if (!std::strcmp(a, "--placement") && (v = next(a))) o->m_pFolder = v;
    else if (!std::strcmp(a, "--operation") && (v = next(a))) o->m_pOperation = v;
    else if (!std::strcmp(a, "--nations") && (v = next(a))) o->m_Scenario.m_nNations = std::atoi(v);
    else if (!std::strcmp(a, "--synthetic")) o->m_bSynthetic = true;
    else if (!std::strcmp(a, "--unpaced")) o->m_bUnpaced = true;
    else if (!std::strcmp(a, "--start-armies") && (v = next(a))) o->m_nStartArmies = std::atoi(v);
    else if (!std::strcmp(a, "--funds") && (v = next(a))) o->m_fFunds = f32(std::atof(v));
    else if (!std::strcmp(a, "--picture") && (v = next(a))) o->m_pPicture = v;
    else if (!std::strcmp(a, "--ai") && (v = next(a))) {
      if (!std::strcmp(v, "sync")) o->m_eAI = SIM_AI_SYNC;
      else if (!std::strcmp(v, "threaded")) o->m_eAI = SIM_AI_THREADED;
      else if (!std::strcmp(v, "off")) o->m_eAI = SIM_AI_OFF;
      else {
        std::fprintf(stderr, "telvaro-sim: --ai takes sync, threaded or off\n");
        return false;
      }
    }
    else if (!std::strcmp(a, "--test-world") && (v = next(a))) o->m_pTestWorld = v;
    else if (!std::strcmp(a, "--scenario") && (v = next(a))) o->m_pScenario = v;
    else if (!std::strcmp(a, "--count") && (v = next(a))) o->m_nCount = std::atoi(v);
    else if (!std::strcmp(a, "--help")) {
      PrintUsage();
      std::exit(0);
    } else {
      if (!v) std::fprintf(stderr, "telvaro-sim: unknown or incomplete option %s\n", a);
      return false;
    }
  }
  // Written as !(x > 0) so that NaN is refused too; text that is not a number becomes 0 through
  // atof and fails the same test.
  if (!(o->m_fDays > 0) || !(o->m_fScale > 0) || o->m_nTickMs == 0 || o->m_nTickMs > CLOCK_STEP_CAP_MS) {
    std::fprintf(stderr, "telvaro-sim: days and scale must be above 0 and the tick 1-%u ms\n", CLOCK_STEP_CAP_MS);
    return false;
  }
  // A count outside 2 to 63 is replaced by 6 without a message, as is text, which atoi turns into
  // 0.
  if (o->m_Scenario.m_nNations < 2 || o->m_Scenario.m_nNations > 63) o->m_Scenario.m_nNations = 6;
  return true;
}

f64 Percentile(std::vector<f64>& v, f64 q) {
  if (v.empty()) return 0;
  size_t k = size_t(q * f64(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + long(k), v.end());
  return v[k];
}
}  // namespace

// Sets up the world in stages that build on one another: map, level, facilities or synthetic
// nations, start armies, clock. Then it hands over to a scenario, or starts the computer players
// and runs the tick loop with daily reports and a final table. Returns 2 for bad options or an
// unknown test world and 1 when a later stage fails; a scenario's result is returned as it is.
int main(int argc, char** argv) {
  cOptions o;
  if (!ParseOptions(argc, argv, &o)) {
    PrintUsage();
    return 2;
  }
  // Both generators are seeded before any world is built, so that the setup draws from the seed
  // too.
  SeedRandom(i32(o.m_nSeed));
  std::srand(o.m_nSeed);
  SetWorldSoundsOn(false);
  InitWorldOnce();
  if (o.m_pTestWorld) {
    cWorldSpec spec;
    const std::string w = o.m_pTestWorld;
    if (w == "square") spec = MakeSquareIslandWorld();
    else if (w == "bay") spec = MakeBayWorld();
    else if (w == "strait") spec = MakeStraitWorld();
    else if (w == "lake") spec = MakeLakeWorld();
    else {
      std::fprintf(stderr, "telvaro-sim: unknown test world \"%s\"\n", o.m_pTestWorld);
      return 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/telvaro-sim-" + w;
    const cWorldBuildResult r = BuildWorld(spec, folder);
    if (!r.ok || !LoadWorldFiles(folder)) {
      std::fprintf(stderr, "telvaro-sim: the test world could not be built: %s\n", r.error.c_str());
      return 1;
    }
  } else {
    // The run folder's map as the game loads it; the distance tables come with the level start.
    if (!LoadWorldMap(THREAD_SLOT_MAIN))
      std::fprintf(stderr, "telvaro-sim: the map in data/ is missing or damaged; routes are straight lines\n");
    LoadAIMesh();
  }
  if (o.m_pFolder) {
    std::string folder = o.m_pFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    SetPlacementFolder(folder.c_str());
  }
  // Set before the level starts. A stem longer than the array is cut to fit and still ends in a
  // zero.
  if (o.m_pOperation) std::snprintf(g_acCurrentOperationStem, sizeof(g_acCurrentOperationStem), "%s", o.m_pOperation);
  StartWorldLevel();
  if (!o.m_bSynthetic) {
    LoadLevelFacilities();
    if (g_FacilityPool.m_nLiveCount == 0) {
      std::fprintf(stderr,
                   "telvaro-sim: no facilities in the placement folder (world.fac missing or empty); "
                   "build the data or pass --synthetic\n");
      return 1;
    }
    AssignNationsToOwners();
  } else {
    o.m_Scenario.m_nSeed = o.m_nSeed;
    BuildSimScenario(o.m_Scenario);
  }
  // Comes after both branches, because the armies are placed beside cities that must already
  // exist.
  SpawnSimStartArmies(o.m_nStartArmies, o.m_fFunds);
  g_Calendar.m_fBaseTimeScale = o.m_fScale;
  g_GameClock = cClock{};
  if (o.m_pScenario) {
    // The scenarios give their own orders: the passes run their world steps (the shipping verdict,
    // the battle estimates), but no nation is planned for over them.
    SetAINationPassesEnabled(false);
    return RunSimScenario(o.m_pScenario, o.m_nCount, o.m_nSeed, o.m_nTickMs);
  }
  // The computer players take over once the level stands.
  if (!StartSimAI(o.m_eAI)) return 1;
  std::string pictureStem;
  if (o.m_pPicture) {
    pictureStem = o.m_pPicture;
    // Strips the ending so that out.png gives out-first.png and out-last.png. A name that is only
    // .png is kept whole.
    if (pictureStem.size() > 4 && pictureStem.compare(pictureStem.size() - 4, 4, ".png") == 0)
      pictureStem.resize(pictureStem.size() - 4);
    if (!WriteSimPicture(pictureStem + "-first.png")) return 1;
  }
  // Waiting makes sense only when the passes run beside the ticks on their own thread; in sync
  // mode they run on this one.
  const bool paced = o.m_eAI == SIM_AI_THREADED && !o.m_bUnpaced;
  const auto start = std::chrono::steady_clock::now();
  i32 day = g_Calendar.m_nDay;

  // Game days per tick: tick seconds x scale x 2 game hours / 24.
  const f64 daysPerTick = f64(o.m_nTickMs) * 0.001 * f64(o.m_fScale) * 2.0 / 24.0;
  // Rounded to the nearest tick. The defaults of 30 days, 16 ms and scale 1 give about 0.001333
  // days per tick and 22500 ticks.
  const u64 ticks = u64(f64(o.m_fDays) / daysPerTick + 0.5);
  std::vector<f64> costs;
  // Reserving ahead keeps reallocation out of the loop. The cap bounds the reservation at 400 MB;
  // a longer run still grows the list.
  costs.reserve(size_t(std::min<u64>(ticks, 50000000)));
  for (u64 t = 0; t < ticks; ++t) {
    // Game time moves by a fixed step whatever the wall clock does, so the number of ticks sets
    // the length of the run.
    g_GameClock.Advance(o.m_nTickMs);
    auto a = std::chrono::steady_clock::now();
    RunWorldTick(THREAD_SLOT_MAIN);
    auto b = std::chrono::steady_clock::now();
    costs.push_back(std::chrono::duration<f64, std::micro>(b - a).count());
    if (o.m_eAI != SIM_AI_THREADED) AnswerRouteRequests();  // the route thread's share, outside the tick's cost
    // Sampled before the day check, so a pass that ended in the tick that turns the day still
    // counts for the day just ended.
    StepSimAI(o.m_eAI);
    if (g_Calendar.m_nDay != day) {
      // day is moved on first, so the report of the ended day carries the number of the new one.
      day = g_Calendar.m_nDay;
      PrintSimAIDay(day);
    }
    // The deadline is counted from the start, not from the last tick: at 16 ms, t = 9 waits until
    // 160 ms, so a slow tick is made up by shorter waits.
    if (paced) std::this_thread::sleep_until(start + std::chrono::milliseconds(u64(t + 1) * o.m_nTickMs));
  }
  // Joins the threads before the last picture and the tallies read the world.
  StopSimAI();
  if (o.m_pPicture && !WriteSimPicture(pictureStem + "-last.png")) return 1;

  i32 armies[64] = {}, cities[64] = {};
  FOR_EACH_LIVE_UNIT(u) {
    // Does not test strength, unlike the daily lines, so the two army figures can differ.
    if (u->m_nOwner < 64) ++armies[u->m_nOwner];
  }
  FOR_EACH_FACILITY(f) {
    if (f->m_nType == FACILITY_CITY && f->m_nOwner < 64) ++cities[f->m_nOwner];
  }
  std::printf("telvaro-sim: %.1f game days (day %d), %llu ticks of %u ms at time scale %.2f, seed %u\n",
              f64(o.m_fDays), g_Calendar.m_nDay, (unsigned long long)ticks, o.m_nTickMs, f64(o.m_fScale), o.m_nSeed);
  std::printf("%-4s %-22s %7s %7s %12s %8s %6s %9s\n", "slot", "nation", "armies", "cities", "funds $M", "battles",
              "won", "captures");
  for (i32 p = 0; p < 64; ++p) {
    if (g_aPlayers[p].m_nKind == PLAYER_NONE && armies[p] == 0 && cities[p] == 0) continue;
    // These are the running counters themselves, not a day's difference.
    std::printf("%-4d %-22s %7d %7d %12.0f %8d %6d %9d\n", p, g_aPlayers[p].m_acName, armies[p], cities[p],
                f64(g_aPlayers[p].m_fFunds), g_nBattlesFoughtByPlayer[p], g_nBattlesWonByPlayer[p],
                g_nCapturesByPlayer[p]);
  }
  f64 mx = costs.empty() ? 0 : *std::max_element(costs.begin(), costs.end());
  f64 p95 = Percentile(costs, 0.95);
  f64 med = Percentile(costs, 0.5);
  std::printf("tick cost: median %.1f us, p95 %.1f us, max %.1f us (%zu armies, %u facilities)\n", med, p95, mx,
              size_t(g_UnitPool.m_nLiveCount), g_FacilityPool.m_nLiveCount);
  return 0;
}
