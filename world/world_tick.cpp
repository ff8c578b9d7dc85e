/*
 * Sets the world up once, resets it for a level and advances it by one tick, holding no state of
 * its own. The tick is three step groups with single steps between them, and the caller's slot is
 * handed on to the steps that take one.
 */
#include "world/world_tick.h"

#include "core/math_random.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/auto_shipping.h"
#include "navigation/route_requests.h"
#include "world/air_bases.h"
#include "world/army_manager.h"
#include "world/battles.h"
#include "world/calendar.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/nuclear_bases.h"
#include "world/players.h"
#include "world/pools.h"
#include "world/spatial_grids.h"
#include "world/unit_types.h"

void InitWorldOnce() {
  BuildRandomPermutations();
  InitUnitTypes();
  InitFacilityTypes();
  InitNationTable();
  InitSpatialGrids();
  ResetChosenNation();
}

void StartWorldLevel() {
  ClearFacilityPool();
  ClearUnitPoolAtLevelEnd();
  ClearTaskPool();
  ResetPlayers();
  ResetDiplomacy();
  ResetCalendar();
  ResetBattles();
  ResetNuclearExplosions();
  ResetAirBases();
  // Runs last, so the clears and resets above cannot wipe what it sets up.
  StartLevelUnits(THREAD_SLOT_MAIN);
}

void RunWorldGridSteps() {
  RebuildUnitGrid();
  RebuildFacilityGrid();
}

void RunWorldArmySteps(i32 slot) {
  BuildAirBaseLists();
  UpdateUnitStacks(slot);
  UpdateUnitTasks(slot);
  UpdateFacilities(slot);
  UpdatePlayerFunds();
}

void RunWorldBattleAndPlanningSteps(i32 slot) {
  UpdateBattles(slot);
  UpdateCalendar(slot);
  UpdateAIScheduler(slot);
  SweepRouteRequests();
}

// Diplomacy, automatic shipping and the cache expiry belong to no group, so a caller running the
// groups itself must also call these three.
void RunWorldTick(i32 slot) {
  RunWorldGridSteps();
  UpdateDiplomacy();
  RunWorldArmySteps(slot);
  UpdateAutoShipping(slot);
  RunWorldBattleAndPlanningSteps(slot);
  ExpireReachabilityCache(slot);
}
