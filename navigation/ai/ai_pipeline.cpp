/*
 * Runs the computer players' planning as a repeating cycle. The main thread takes a snapshot and
 * wakes the planning thread, which fills the order buffer and queues; the main thread then replays
 * them on the live world, over several frames if routes are still being searched. Two atomic
 * flags, running and done, decide who owns the shared buffers: the pass while it runs, the main
 * thread once it is done. No new pass starts until the replay has finished, because both use the
 * same buffer.
 */
#include "navigation/ai/ai_pipeline.h"

#include <cstdio>
#include <cstring>

#include "core/byte_order.h"
#include "core/clocks.h"
#include "core/files.h"
#include "core/vec3.h"
#include "core/worker_threads.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_passes.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/auto_shipping.h"
#include "navigation/distance_tables.h"
#include "navigation/route_finder.h"
#include "navigation/route_requests.h"
#include "platform/sys/sys.h"
#include "render/line_batches.h"
#include "world/air_bases.h"
#include "world/army_manager.h"
#include "world/battle_estimator.h"
#include "world/battles.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/save_codecs.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/world_links.h"

u8 g_bAIDisabled = 0;
std::atomic<u8> g_bAIRunning{0};
std::atomic<u8> g_bAIDone{0};
cAIPassReport g_AIPassReport;

namespace {
// Only asks the pass to stop. RunAIPass looks at it between stages, so the work in hand is
// finished first.
std::atomic<u8> g_bAIAbort{0};
bool g_bAISync = false;
bool g_bAINationPasses = true;
bool g_bAIReplayPending = false;
bool g_bAIFirstPass = true;  // written before the pass starts, read by it
u32 g_nAIReplayCursor = 0;
u32 g_nAIPassCount = 0;
u32 g_nAILastStartMs = 0;
u32 g_nAIPassCounter = 0;

// Written at the end of a pass and read by the replay: which army stood in each slot, and its
// fleet. The handle lets the replay notice that a slot has since gone to another army.
PoolHandle g_ahPublishedHandles[UNIT_POOL_COUNT];
u16 g_anPublishedFleets[UNIT_POOL_COUNT];
cStrategicPointUser g_aPointUsers[UNIT_POOL_COUNT];

f64 MsSince(u64 start) { return f64(SysReadCounter() - start) * 1000.0 / f64(SYS_COUNTER_FREQUENCY); }

// Route requests of follow-path records, several in flight; applied in buffer order.
constexpr u32 REPLAY_ROUTES_IN_FLIGHT = 12;
// One request on behalf of one record. The record's position identifies it, which works because
// records do not move during a replay.
struct cReplayRoute {
  bool m_bUsed;
  u32 m_nCursor;  // the record's position in the buffer
  cRouteRequest m_Request;
};
cReplayRoute g_aReplayRoutes[REPLAY_ROUTES_IN_FLIGHT];

void ForgetReplayRoutes() {
  for (cReplayRoute& r : g_aReplayRoutes) r.m_bUsed = false;
}
}  // namespace

// --- Protocol -------------------------------------------------------------------------------------

void ResetAIThreadState() {
  g_nAILastStartMs = 0;
  g_bAIDone.store(0, std::memory_order_release);
  g_bAIRunning.store(0, std::memory_order_release);
  g_bAIReplayPending = false;
  g_bAIDisabled = 0;
  g_nAIPassCount = 0;
  ForgetReplayRoutes();
}

void ResetAIForLevel() {
  SetRouteCacheTime(THREAD_SLOT_AI, g_GameClock.timeMs);
  g_nAIPassCounter = 0;
  // Makes the next pass form the initial fleets.
  g_bAIFirstPass = true;
  ResetAIRandom();
  ResetAIGroups();
  ResetAIProductionHistory();
  ResetAIOrderStats();
  g_AIPassReport = cAIPassReport{};
}

void SetAISyncMode(bool sync) { g_bAISync = sync; }
void SetAINationPassesEnabled(bool on) { g_bAINationPasses = on; }
bool IsAISyncMode() { return g_bAISync; }
bool IsAIPassAborted() { return g_bAIAbort.load(std::memory_order_acquire) != 0; }
void RaiseAIAbort() { g_bAIAbort.store(1, std::memory_order_release); }
bool IsAIPassRunning() { return g_bAIRunning.load(std::memory_order_acquire) != 0; }
bool IsAIReplayPending() { return g_bAIReplayPending; }
u32 GetAIPassCounter() { return g_nAIPassCounter; }
u32 GetAIPassCount() { return g_nAIPassCount; }
PoolHandle GetAIPublishedHandle(u32 slot) { return slot < UNIT_POOL_COUNT ? g_ahPublishedHandles[slot] : 0; }
u16 GetAIPublishedFleet(u32 slot) { return slot < UNIT_POOL_COUNT ? g_anPublishedFleets[slot] : u16(0xFFFF); }

// The thread's own figure, taken over by the main thread when it sees the pass done.
static f64 g_fThreadPassMs = 0;
static f64 g_fThreadPointsMs = 0;

static void RunTimedPass() {
  const u64 t0 = SysReadCounter();
  RunAIPass(g_bAIFirstPass);
  g_fThreadPassMs = MsSince(t0);
}

// Called again and again by the main thread. Each call takes over a finished pass, carries the
// replay on, and starts a new pass once neither is under way and the interval has gone by.
void UpdateAIScheduler(i32 slot) {
  // The acquire pairs with the release that ends the pass, so the orders, published tables and
  // timings are complete once this reads true.
  if (g_bAIDone.load(std::memory_order_acquire)) {
    g_AIPassReport.m_fLastPassMs = g_fThreadPassMs;
    g_AIPassReport.m_fLastPointsMs = g_fThreadPointsMs;
    ++g_AIPassReport.m_nPasses;
    // Copied now because the next pass goes on counting in the original.
    g_AIOrderStatsSeen = g_AIOrderStats;
    g_bAIReplayPending = true;
    g_nAIReplayCursor = 0;
    g_AIPassReport.m_fReplayMsRunning = 0;
    ForgetReplayRoutes();
    FlipThinLines3DBank();
    g_bAIDone.store(0, std::memory_order_relaxed);
    g_bAIRunning.store(0, std::memory_order_release);
  }
  // A pass taken over just above starts its replay in the same call.
  if (g_bAIReplayPending) {
    const u64 t0 = SysReadCounter();
    const bool finished = ApplyAIOrders(slot);
    g_AIPassReport.m_fReplayMsRunning += MsSince(t0);
    ++g_AIPassReport.m_nReplayFrames;
    if (finished) {
      ++g_nAIPassCount;
      g_bAIReplayPending = false;
      // Changed only here, between two passes, so the running pass never sees it change.
      g_bAIFirstPass = false;
      ++g_AIPassReport.m_nReplays;
      g_AIPassReport.m_fLastReplayMs = g_AIPassReport.m_fReplayMsRunning;
    }
  }
  if (IsAIPassRunning() || g_bAIReplayPending) return;
  const u32 now = g_GameClock.timeMs;
  // More than 500 ms must lie between two starts: after a start at 10000, a call at 10500 returns
  // and one at 10501 goes on. The second test lets a clock that has jumped back, say to 200, start
  // at once instead of waiting to catch up.
  if (now <= g_nAILastStartMs + 500 && now >= g_nAILastStartMs) return;
  // Being disabled or paused only holds back new passes; a pass already running and its replay are
  // still completed above.
  if (g_bAIDisabled || IsGameFrontendPausing()) return;
  g_nAILastStartMs = now;
  const u64 t0 = SysReadCounter();
  SetRouteCacheTime(THREAD_SLOT_AI, now);
  TakeAISnapshot();
  g_AIPassReport.m_fLastSnapshotMs = MsSince(t0);
  g_bAIDone.store(0, std::memory_order_relaxed);
  // Without a computer-player thread (the simulator, tests) nobody would answer the event: the pass
  // runs here, the same code on the same slot.
  if (g_bAISync || !IsWorkerThreadRunning(WORKER_THREAD_AI)) {
    // Done is set before returning, so the next call takes the results over just as it would from
    // the thread.
    g_bAIRunning.store(1, std::memory_order_relaxed);
    RunTimedPass();
    g_bAIDone.store(1, std::memory_order_release);
    return;
  }
  // Set before the event, because the thread ignores a wake-up when no pass is marked as running.
  // The release also makes the snapshot taken above visible to it.
  g_bAIRunning.store(1, std::memory_order_release);
  g_hAIPassEvent.Set();
}

void StopAIPass(i32) {
  RaiseAIAbort();
  // The thread reports done only when it runs; without it a started pass never ends.
  if (IsAIPassRunning() && IsWorkerThreadRunning(WORKER_THREAD_AI)) {
    while (!g_bAIDone.load(std::memory_order_acquire)) SysSleepMs(1);
  }
  g_bAIRunning.store(0, std::memory_order_release);
  g_bAIDone.store(0, std::memory_order_release);
  // Lowered only after the wait; any earlier and the pass could miss it and run to its end.
  g_bAIAbort.store(0, std::memory_order_release);
  // Nothing of the stopped pass may reach the next level.
  g_bAIReplayPending = false;
  g_nAIReplayCursor = 0;
  ForgetReplayRoutes();
  ResetAIOrderQueues();
}

void AIThreadMain() {
  for (;;) {
    g_hAIPassEvent.Wait();
    // Tested before the running flag, so that a wake-up meant to end the thread does not send it
    // back to waiting.
    if (g_bWorkerThreadsStopping.load(std::memory_order_acquire)) return;
    if (!g_bAIRunning.load(std::memory_order_acquire)) continue;  // a wake-up without a pass
    RunTimedPass();
    g_bAIDone.store(1, std::memory_order_release);
  }
}

void SaveAIDisabledFlag(FILE* file) {
  const u8 b = g_bAIDisabled ? 1 : 0;
  WriteFileBytes(file, &b, 1);
}

bool LoadAIDisabledFlag(FILE* file) {
  u8 b = 0;
  // A short read fails and leaves the current setting as it was.
  if (ReadFileBytes(file, &b, 1) != 1) return false;
  g_bAIDisabled = b ? 1 : 0;
  return true;
}

// --- The pass -------------------------------------------------------------------------------------

void RunAIPass(bool firstPass) {
  ++g_nAIPassCounter;
  // Points for the armies of the snapshot (and the shipping destination), then the shipping verdict.
  QueueShippingDestination(THREAD_SLOT_AI);
  // Armies are packed without gaps for the point search; userSlot remembers which snapshot slot
  // each entry came from, so that the result can be written back.
  u32 nUsers = 0;
  i32 userSlot[UNIT_POOL_COUNT];
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    cUnit* u = AIUnitByIndex(i);
    if (!u) continue;
    cStrategicPointUser& p = g_aPointUsers[nUsers];
    Copy3(p.m_afPos, u->m_afPosition);
    // Planes are tested first, then ships; whatever is left counts as land.
    p.m_nKind = u->IsPlane() ? STRATEGIC_KIND_AIR : IsSeaUnitType(u->m_nType) ? STRATEGIC_KIND_SEA : STRATEGIC_KIND_LAND;
    p.m_nPoint = STRATEGIC_NO_POINT;
    userSlot[nUsers++] = i;
  }
  const u64 pointsStart = SysReadCounter();
  RebuildStrategicPoints(g_aPointUsers, nUsers, THREAD_SLOT_AI);
  g_fThreadPointsMs = MsSince(pointsStart);
  // The army's field is signed, so "no point" becomes -1, which the queries recognise by their
  // test for 0 or more.
  for (u32 k = 0; k < nUsers; ++k)
    AIUnitByIndex(userSlot[k])->m_iRoutePoint = i16(g_aPointUsers[k].m_nPoint == STRATEGIC_NO_POINT ? -1 : g_aPointUsers[k].m_nPoint);
  EvaluateShippingRequest(THREAD_SLOT_AI);
  if (firstPass) AIFormInitialFleets(THREAD_SLOT_AI);
  // Must come before the first planner that issues an order, or that order would be wiped.
  ResetAIOrderQueues();
  // World passes.
  AINoteEnemyNuclearBuilds(THREAD_SLOT_AI);
  AIBuildAirHopGraph(THREAD_SLOT_AI);
  EstimateSnapshotBattles(THREAD_SLOT_AI);
  AIBuildCityRegions(THREAD_SLOT_AI);
  AIAssessRegionThreats(THREAD_SLOT_AI);
  // An abort returns before the published tables are refreshed. StopAIPass then empties the
  // orders, so they are not replayed against the old tables.
  if (IsAIPassAborted()) return;
  AIClearPassMarks(THREAD_SLOT_AI);
  AIBuildFleetGroups(THREAD_SLOT_AI);
  for (i32 p = 0; p < 64 && g_bAINationPasses; ++p) {
    const u8 kind = AIPlayerKind(p);
    if (kind == PLAYER_COMPUTER) {
      if (IsAIPassAborted()) return;
      RunAINationPasses(p, THREAD_SLOT_AI);
    } else if (kind == PLAYER_OUT_OF_PLAY) {
      AIGarrisonCities(p, THREAD_SLOT_AI);
    }
  }
  // Runs after all nation passes, so the fleets published are those the planners ended with. Ids
  // outside 0-199 are published as 0xFFFF, none.
  for (u32 i = 0; i < UNIT_POOL_COUNT; ++i) {
    const cUnit* u = AIUnitByIndex(i32(i));
    g_ahPublishedHandles[i] = u ? AIUnitHandle(u) : 0;
    g_anPublishedFleets[i] = u && u->m_iFleet >= 0 && u->m_iFleet < 200 ? u16(u->m_iFleet) : u16(0xFFFF);
  }
}

// --- The replay -----------------------------------------------------------------------------------

namespace {
bool IsSeaMover(const cUnit* u) { return IsSeaUnitType(u->m_nType); }

// The record's image as a task image (the bytes past its size stay zero).
void ReadImage(u32 cursor, u32 size, cTaskImage* out) {
  std::memset(out->m_abBytes, 0, sizeof(out->m_abBytes));
  std::memcpy(out->m_abBytes, g_abAIOrderBuffer + cursor + 4, size);
}

// The handle takes 4 bytes and the type is the second word of the image, hence 8 from the start of
// the record.
u32 ImageType(u32 cursor) { return GetU32(g_abAIOrderBuffer + cursor + 8); }

// The army keeps what it does: a battle holds it (planes can be ordered out), or it already fights
// in a battle that holds its attack's target.
bool KeepsCurrentTask(cUnit* u, u32 type, const cTaskImage& image) {
  // Applies to any order for a land army or ship in battle, not only to attacks.
  if (u->GetTaskType() == TASK_BATTLE && !u->IsPlane()) return true;
  if (type == TASK_ATTACK && u->m_iBattle >= 0) {
    const PoolHandle target = GetU32(image.m_abBytes + 20);
    if (IsUnitInBattle(target, u->m_iBattle)) return true;
  }
  return false;
}

// Makes the new task current, then drops the old one (a full task pool leaves the old in place).
bool InstallTask(cUnit* u, cTask* t) {
  if (!t) return false;
  // The old index is kept in a local, so deleting the old task cannot disturb the index just
  // installed.
  i16 old = u->m_iTask;
  u->m_iTask = GetTaskIndex(t);
  DeleteTaskIndex(&old);
  return true;
}

// The fallback when no path was found, so that the army does not carry on with the task its order
// was meant to replace.
void InstallWait(cUnit* u) { InstallTask(u, CreateTask(TASK_WAIT)); }

// An attack planned for an army that has been marked withdrawn on the live side is passed over.
// The marks are cleared only at the end of the replay.
bool IsAttackSkipped(const cUnit* u, u32 type) { return type == TASK_ATTACK && (u->m_nFlagsC & UNIT_C_WITHDRAWN); }

cReplayRoute* FindReplayRoute(u32 cursor) {
  for (cReplayRoute& r : g_aReplayRoutes)
    if (r.m_bUsed && r.m_nCursor == cursor) return &r;
  return nullptr;
}

void PostReplayRoute(u32 cursor, cUnit* u, const f32 dest[3], i32 slot) {
  cReplayRoute* free = nullptr;
  for (cReplayRoute& r : g_aReplayRoutes)
    if (!r.m_bUsed) {
      free = &r;
      break;
    }
  // With all places taken nothing is posted; the record is looked at again on a later poll.
  if (!free) return;
  free->m_bUsed = true;
  free->m_nCursor = cursor;
  cRouteRequest& q = free->m_Request;
  std::memset(&q, 0, sizeof(q));
  // The search starts from where the army is now, not from its place in the snapshot.
  Copy3(q.m_afStart, u->m_afPosition);
  Copy3(q.m_afDestination, dest);
  q.m_fLimit = -1.0f;
  q.m_nKey1 = ROUTE_TAG_AI_ORDERS | u64(slot);
  q.m_nKey2 = cursor;
  q.m_nOptions = IsSeaMover(u) ? 1 : 0;
}

// Whether a follow-path record at the cursor needs a route (and so a request).
bool NeedsRoute(u32 cursor, cUnit** outArmy, f32 dest[3]) {
  const PoolHandle h = GetU32(g_abAIOrderBuffer + cursor);
  if (h == 0 || ImageType(cursor) != TASK_FOLLOW_PATH) return false;
  cUnit* u = ResolveUnit(h);
  if (!u) return false;
  GetF32Array(g_abAIOrderBuffer + cursor + 4 + 16, dest, 3);
  const cTask* cur = u->GetTask();
  if (u->GetTaskType() == TASK_BATTLE && !u->IsPlane()) return false;
  if (cur && cur->m_nType == TASK_FOLLOW_PATH) {
    const f32* d = static_cast<const cTaskFollowPath*>(cur)->m_Route.m_afDestination;
    // Compared exactly, since ApplyRecord stores the destination with the very bits of the record.
    if (d[0] == dest[0] && d[1] == dest[1] && d[2] == dest[2]) return false;
  }
  *outArmy = u;
  return true;
}

// Keeps the requests of this and the next follow-path records alive; new ones are posted while
// there is room.
void PollReplayRoutes(u32 from, i32 slot) {
  // Requests of records already passed, shared or no longer in need free their place.
  for (cReplayRoute& r : g_aReplayRoutes) {
    cUnit* u = nullptr;
    f32 d[3];
    if (r.m_bUsed && (r.m_nCursor < from || !NeedsRoute(r.m_nCursor, &u, d))) r.m_bUsed = false;
  }
  // A record that will share the route of an earlier one (same destination and medium, within
  // 1 km) asks for none of its own.
  struct cAsked {
    const cUnit* m_pArmy;
    f32 m_afDest[3];
  };
  // The records that need a search of their own, in buffer order. The record at from comes first,
  // so it is never taken for a sharer while the replay waits on it.
  cAsked asked[REPLAY_ROUTES_IN_FLIGHT];
  u32 nAsked = 0;
  u32 c = from;
  while (c + 8 <= g_nAIOrderBytes && nAsked < REPLAY_ROUTES_IN_FLIGHT) {
    const u32 type = ImageType(c);
    const u32 size = GetTaskSize(type);
    // An unknown type has size 0 and would never move the cursor; it ends the walk, as does a
    // record that would run past the end.
    if (size == 0 || c + 4 + size > g_nAIOrderBytes) break;
    cUnit* u = nullptr;
    f32 dest[3];
    if (NeedsRoute(c, &u, dest)) {
      bool shares = false;
      for (u32 k = 0; k < nAsked && !shares; ++k) {
        const cAsked& a = asked[k];
        shares = a.m_afDest[0] == dest[0] && a.m_afDest[1] == dest[1] && a.m_afDest[2] == dest[2] &&
                 IsSeaMover(a.m_pArmy) == IsSeaMover(u) && Dist3(a.m_pArmy->m_afPosition, u->m_afPosition) < 0.00015707963f;
      }
      if (!shares) {
        asked[nAsked].m_pArmy = u;
        Copy3(asked[nAsked].m_afDest, dest);
        ++nAsked;
        if (!FindReplayRoute(c)) PostReplayRoute(c, u, dest, slot);
      }
    }
    c += 4 + size;
  }
  // Requests not yet answered are handed in again on each poll, including those posted just now.
  for (cReplayRoute& r : g_aReplayRoutes)
    if (r.m_bUsed && !(r.m_Request.m_nState & ROUTE_REQUEST_DONE)) RequestRoute(&r.m_Request);
}

// Gives later follow-path records to the same destination, for armies of the same medium within
// 1 km of this one, a copy of the route found.
void ShareRoute(u32 after, const cUnit* leader, const cTaskImage& leaderImage, i32 slot) {
  const f32* dest = reinterpret_cast<const f32*>(leaderImage.m_abBytes + 16);
  f32 d[3];
  GetF32Array(leaderImage.m_abBytes + 16, d, 3);
  (void)dest;
  u32 c = after;
  while (c + 8 <= g_nAIOrderBytes) {
    const u32 type = ImageType(c);
    const u32 size = GetTaskSize(type);
    if (size == 0 || c + 4 + size > g_nAIOrderBytes) break;
    const PoolHandle h = GetU32(g_abAIOrderBuffer + c);
    if (h != 0 && type == TASK_FOLLOW_PATH) {
      f32 other[3];
      GetF32Array(g_abAIOrderBuffer + c + 4 + 16, other, 3);
      cUnit* u = ResolveUnit(h);
      // The same conditions as in PollReplayRoutes, which posted no request for such records. An
      // army that has moved more than 1 km away by now is left out and gets its own search when
      // its turn comes.
      if (u && other[0] == d[0] && other[1] == d[1] && other[2] == d[2] && IsSeaMover(u) == IsSeaMover(leader) &&
          Dist3(u->m_afPosition, leader->m_afPosition) < 0.00015707963f) {
        cTaskImage image;
        ReadImage(c, size, &image);
        if (!KeepsCurrentTask(u, type, image)) {
          // The leader's route (vertices), this record's own speed, budget and purpose.
          std::memcpy(image.m_abBytes + 28, leaderImage.m_abBytes + 28, 2 * ROUTE_MAX_VERTICES);
          const u32 before = u->GetTaskType();
          u->LeaveBattle(slot);
          cTask* t = CreateTaskCopy(TASK_FOLLOW_PATH, &image);
          if (t) InstallTask(u, t);
          u->NoteTaskStarted(before, u->GetTaskType());
          u->NoteTaskChanged(before, u->GetTaskType());
          // Voided so that the replay passes over the record when it gets there.
          PutU32(g_abAIOrderBuffer + c, 0);
        }
      }
    }
    c += 4 + size;
  }
}

// One record; false when it waits for its route.
bool ApplyRecord(u32 cursor, i32 slot) {
  const PoolHandle h = GetU32(g_abAIOrderBuffer + cursor);
  const u32 type = ImageType(cursor);
  const u32 size = GetTaskSize(type);
  cUnit* u = h ? ResolveUnit(h) : nullptr;
  // Voided records, armies that no longer exist and skipped attacks count as dealt with, so the
  // cursor moves on.
  if (!u || IsAttackSkipped(u, type)) return true;
  cTaskImage image;
  ReadImage(cursor, size, &image);
  // The type is kept from before the change, because the notes at the end need both the old and
  // the new one.
  const u32 before = u->GetTaskType();
  if (!KeepsCurrentTask(u, type, image)) {
    switch (type) {
      case TASK_REPAIR: {
        const PoolHandle yard = GetU32(image.m_abBytes + 20), ship = GetU32(image.m_abBytes + 24);
        const cTask* cur = u->GetTask();
        // An army already repairing the same ship at the same yard is left alone, so a repeated
        // order does not start the repair over.
        const bool same = cur && cur->m_nType == TASK_REPAIR && static_cast<const cTaskRepair*>(cur)->m_hShipyard == yard &&
                          static_cast<const cTaskRepair*>(cur)->m_hRepaired == ship;
        if (!same) {
          u->LeaveBattle(slot);
          GiveTaskRepair(slot, u, ResolveFacility(yard));
        }
        break;
      }
      case TASK_FOLLOW_FLIGHT_PATH: {
        u->LeaveBattle(slot);
        i32 n = i32(GetU32(image.m_abBytes + 16));
        // The army's own position stands in when the recorded waypoint count is out of range.
        f32 target[3] = {u->m_afPosition[0], u->m_afPosition[1], u->m_afPosition[2]};
        // The count is at 16 and the waypoints follow from 20, 12 bytes each: with one waypoint
        // the target is at 20, with three at 44.
        if (n > 0 && n <= i32(FLIGHT_PATH_WAYPOINT_CAPACITY)) GetF32Array(image.m_abBytes + 20 + (n - 1) * 12, target, 3);
        cFlightPath path;
        cTask* t = nullptr;
        // Planned against the present world, then written over the recorded path; the rest of the
        // recorded task, such as its speed, is kept.
        if (PlanFlightPath(u->m_nOwner, u->m_afPosition, target, &path, u->m_nType == UNIT_BOMBER, false, slot)) {
          PutU32(image.m_abBytes + 16, u32(path.m_nWaypoints));
          for (u32 i = 0; i < FLIGHT_PATH_WAYPOINT_CAPACITY; ++i)
            PutF32Array(image.m_abBytes + 20 + i * 12, path.m_aafWaypoints[i], 3);
          t = CreateTaskCopy(TASK_FOLLOW_FLIGHT_PATH, &image);
        }
        if (!InstallTask(u, t)) InstallWait(u);
        break;
      }
      case TASK_FOLLOW_PATH: {
        const cTask* cur = u->GetTask();
        f32 dest[3];
        GetF32Array(image.m_abBytes + 16, dest, 3);
        if (cur && cur->m_nType == TASK_FOLLOW_PATH) {
          const f32* d = static_cast<const cTaskFollowPath*>(cur)->m_Route.m_afDestination;
          // Already marching there: the army keeps its present route and progress, and no search
          // is spent on it.
          if (d[0] == dest[0] && d[1] == dest[1] && d[2] == dest[2]) break;
        }
        PollReplayRoutes(cursor, slot);
        cReplayRoute* r = FindReplayRoute(cursor);
        if (!r) return false;  // no room yet: the queue is full
        if (!(r->m_Request.m_nState & ROUTE_REQUEST_DONE)) return false;
        // Only now that the route is known does the army leave its battle; done earlier, it would
        // stand without a new task while the search runs.
        u->LeaveBattle(slot);
        cTask* t = nullptr;
        if (r->m_Request.m_bFound) {
          cRoute route = r->m_Request.m_Route;
          // The route takes the record's exact destination, since the checks for an army already
          // heading there, and those for sharing, compare bit for bit.
          Copy3(route.m_afDestination, dest);
          PutF32Array(image.m_abBytes + 16, route.m_afDestination, 3);
          PutU16Array(image.m_abBytes + 28, route.m_anVertices, ROUTE_MAX_VERTICES);
          t = CreateTaskCopy(TASK_FOLLOW_PATH, &image);
        }
        // Frees the place for a later record whether or not a route was found.
        r->m_bUsed = false;
        if (!InstallTask(u, t)) InstallWait(u);
        // A failed search is not shared; the other armies ask for themselves.
        if (t) ShareRoute(cursor + 4 + size, u, image, slot);
        break;
      }
      default: {
        u->LeaveBattle(slot);
        InstallTask(u, CreateTaskCopy(type, &image));
        break;
      }
    }
  }
  u->NoteTaskStarted(before, u->GetTaskType());
  u->NoteTaskChanged(before, u->GetTaskType());
  return true;
}

bool BuildsType(u8 facilityType, i32 armyType) {
  switch (facilityType) {
    case FACILITY_BARRACKS: return armyType == UNIT_INFANTRY || armyType == UNIT_CAVALRY;
    case FACILITY_SHIPYARD: return armyType >= UNIT_FRIGATE && armyType <= UNIT_TRANSPORT;
    case FACILITY_AVIATION_FACTORY: return armyType == UNIT_FIGHTER || armyType == UNIT_BOMBER;
    case FACILITY_NUCLEAR_BASE: return armyType == UNIT_NUKE_LAUNCHER;
    default: return false;
  }
}

const char* PlayerName(u32 p) { return p < PLAYER_COUNT ? g_aPlayers[p].m_acName : ""; }

// Each entry was decided on a snapshot, so it is checked again against the live world and passed
// over if it no longer holds. The order of the queues matters: gifts of armies and money are made
// before surrenders hand everything left to owner 0.
void ApplyQueues(i32 slot) {
  cAIOrderQueues& q = g_AIOrderQueues;
  for (u32 i = 0; i < q.m_anCount[AI_QUEUE_BUILDS]; ++i) {
    const cAIBuild& b = q.m_aBuilds[i];
    if (b.m_nPlayer >= PLAYER_COUNT || !IsValidUnitType(i32(b.m_nType))) continue;
    const u8 kind = g_aPlayers[b.m_nPlayer].m_nKind;
    if (kind == PLAYER_NONE || kind == PLAYER_LOCAL_HUMAN) continue;
    cFacility* f = ResolveFacility(b.m_hFacility);
    // The facility must still be the nation's (a captured barracks builds nothing for it) and build
    // this type.
    if (!f || !f->CanProduce() || f->m_nOwner != b.m_nPlayer || !BuildsType(f->m_nType, i32(b.m_nType))) continue;
    auto* cf = static_cast<cConstructionFacility*>(f);
    const f32 cost = f32(g_aUnitTypes[b.m_nType].m_nCost);
    // One item at a time, and the funds must exceed the cost: exactly 500 does not pay for a build
    // of 500. The cost is taken at once, so the nation's next entry sees what is left.
    if (cf->m_iItem >= 0 || !(g_aPlayers[b.m_nPlayer].m_fFunds > cost)) continue;
    g_aPlayers[b.m_nPlayer].m_fFunds -= cost;
    cf->StartProduction(i32(b.m_nType));
    if (b.m_nType == UNIT_NUKE_LAUNCHER) {
      const cFacility* city = ResolveFacility(f->m_hParent);
      if (city) PostWorldNotice(117, 5000, 0, i32(b.m_nPlayer), static_cast<const char*>(city->m_acName));
      else PostWorldNotice(116, 5000, 0, i32(b.m_nPlayer));
    }
  }
  q.m_anCount[AI_QUEUE_BUILDS] = 0;
  for (u32 i = 0; i < q.m_anCount[AI_QUEUE_MERGES]; ++i) {
    cUnit* r = ResolveUnit(q.m_aMerges[i].m_hReceiver);
    cUnit* d = ResolveUnit(q.m_aMerges[i].m_hDonor);
    if (!r || !d || r == d || r->m_nType != d->m_nType || r->m_nOwner != d->m_nOwner) continue;
    // Both still the same nation's, and side by side.
    if (Dist3(r->m_afPosition, d->m_afPosition) > 0.00015707963f) continue;
    // The receiver is filled up to 1.0 at most. At 0.7 with a donor of 0.5 it takes 0.3, leaving
    // the donor 0.2; at 0.4 with a donor of 0.3 it takes everything and reaches 0.7.
    f32 given = 1.0f - r->m_fStrength;
    if (d->m_fStrength < given) given = d->m_fStrength;
    r->m_fStrength += given;
    d->m_fStrength -= given;
    // An emptied donor is put just below zero, so that rounding cannot leave it a sliver of
    // strength above 0, which would count as live.
    if (d->m_fStrength <= 0.0001f) d->m_fStrength = -0.0001f;
  }
  q.m_anCount[AI_QUEUE_MERGES] = 0;
  for (u32 i = 0; i < q.m_anCount[AI_QUEUE_TRANSFERS]; ++i) {
    const cAIUnitTransfer& t = q.m_aTransfers[i];
    cUnit* u = ResolveUnit(t.m_hArmy);
    if (!u || u->m_nOwner != t.m_nFrom || t.m_nTo >= PLAYER_COUNT) continue;
    const u8 kind = g_aPlayers[t.m_nTo].m_nKind;
    if (kind != PLAYER_LOCAL_HUMAN && kind != PLAYER_COMPUTER) continue;
    u->m_nOwner = u8(t.m_nTo);
    // The fleet belonged to the former owner's grouping, so the army arrives without one.
    u->m_iFleet = -1;
    if (i == 0)
      PostWorldNotice(227, 3000, 0, i32(t.m_nFrom), PlayerName(t.m_nFrom), i32(t.m_nTo), PlayerName(t.m_nTo));
  }
  q.m_anCount[AI_QUEUE_TRANSFERS] = 0;
  for (u32 i = 0; i < q.m_anCount[AI_QUEUE_MONEY]; ++i) {
    const cAIMoneyTransfer& m = q.m_aMoney[i];
    if (m.m_nFrom >= PLAYER_COUNT || m.m_nTo >= PLAYER_COUNT) continue;
    const u8 kind = g_aPlayers[m.m_nTo].m_nKind;
    if (kind != PLAYER_LOCAL_HUMAN && kind != PLAYER_COMPUTER) continue;
    f32 amount = f32(m.m_nAmount);
    // Whole units only: a gift of 1000 from funds of 640.7 becomes 640 and the 0.7 stays. The
    // sender is never taken below zero, and anything under 1 is skipped.
    const f32 funds = f32(i32(g_aPlayers[m.m_nFrom].m_fFunds));
    if (funds < amount) amount = funds;
    if (amount < 1.0f) continue;
    g_aPlayers[m.m_nFrom].m_fFunds -= amount;
    g_aPlayers[m.m_nTo].m_fFunds += amount;
    if (!IsNetworkGameRunning())
      PostWorldNotice(229, 3000, 0, i32(m.m_nFrom), PlayerName(m.m_nFrom), FormatWorldMoney(amount), i32(m.m_nTo),
                      PlayerName(m.m_nTo));
  }
  q.m_anCount[AI_QUEUE_MONEY] = 0;
  for (u32 i = 0; i < q.m_anCount[AI_QUEUE_SURRENDERS]; ++i) {
    const u32 p = q.m_anSurrenders[i];
    if (p >= PLAYER_COUNT) continue;
    EliminatePlayer(i32(p));
    ReassignUnitsOwner(u8(p), 0);
    ReassignFacilitiesOwner(u8(p), 0);
    PostWorldNoticeWithFlags(231, 3000, 128, 0, i32(p), PlayerName(p));
  }
  q.m_anCount[AI_QUEUE_SURRENDERS] = 0;
  for (u32 i = 0; i < q.m_anCount[AI_QUEUE_NUCLEAR]; ++i) {
    const cAINuclearLaunch& n = q.m_aNuclear[i];
    cFacility* f = ResolveFacility(n.m_hBase);
    // Comes after the surrenders, so a base that has just passed to owner 0 no longer launches for
    // the nation that gave up.
    if (!f || f->m_nType != FACILITY_NUCLEAR_BASE || f->m_nOwner != n.m_nNation) continue;
    auto* base = static_cast<cNuclearBase*>(f);
    if (base->m_nMissileState != 2 || !IsFinite3(n.m_afTarget)) continue;
    base->LaunchMissile(n.m_afTarget);
  }
  q.m_anCount[AI_QUEUE_NUCLEAR] = 0;
  (void)slot;
}
}  // namespace

// Returns true when the replay is finished or dropped, and false when it must go on in a later
// frame. The cursor then stays on the record that is waiting, so orders take effect in the order
// they were written.
bool ApplyAIOrders(i32 slot) {
  // Orders planned for another operation or before a load are dropped whole.
  if (AIOperationStartCount() != GetWorldOperationStartCount()) {
    ++g_AIPassReport.m_nDroppedReplays;
    ResetAIOrderQueues();
    ForgetReplayRoutes();
    return true;
  }
  while (g_nAIReplayCursor + 8 <= g_nAIOrderBytes) {
    const u32 size = GetTaskSize(ImageType(g_nAIReplayCursor));
    if (size == 0 || g_nAIReplayCursor + 4 + size > g_nAIOrderBytes) break;
    if (!ApplyRecord(g_nAIReplayCursor, slot)) return false;
    g_nAIReplayCursor += 4 + size;
  }
  // From here on everything runs once, in the call that passes the last record.
  ForgetReplayRoutes();
  for (u32 i = 0; i < UNIT_POOL_COUNT; ++i) {
    cUnit* u = g_UnitPool.GetByIndex(i32(i));
    // A slot that is empty, or holds another army than the one published, keeps its live fleet.
    if (!u || g_ahPublishedHandles[i] != GetUnitHandle(u)) continue;
    u->m_iFleet = g_anPublishedFleets[i] == 0xFFFF ? i16(-1) : i16(g_anPublishedFleets[i]);
  }
  // The pass's verdicts on the facilities.
  FOR_EACH_FACILITY(f) {
    const i32 i = g_FacilityPool.IndexOfMemory(f);
    f->m_nDefenceState = g_anAIDefenceState[i];
    if (f->m_nType == FACILITY_CITY) static_cast<cCity*>(f)->m_iAIRegion = i8(g_anAICityRegion[i]);
  }
  // Must follow the fleet loop above: that loop would otherwise give a transferred army its old
  // fleet back.
  ApplyQueues(slot);
  // Cleared only now, as IsAttackSkipped needs the marks until the last record is through.
  FOR_EACH_LIVE_UNIT(u) u->m_nFlagsC &= u8(~UNIT_C_WITHDRAWN);
  CopyAINuclearAlertsToPlayers();
  g_nAIOrderBytes = 0;
  return true;
}
