// The computer players' shared state: blocs, regions, fleet ids, the saved blocks.
#include <cstdio>
#include <cstring>
#include <vector>

#include "navigation/ai/ai_passes.h"
#include "tests/navigation/ai_fixture.h"

namespace {
constexpr i32 AI = THREAD_SLOT_AI;
constexpr i32 MAIN = THREAD_SLOT_MAIN;

FILE* BytesFile(const u8* bytes, u32 n) {
  FILE* f = std::tmpfile();
  if (n) std::fwrite(bytes, 1, n, f);
  std::rewind(f);
  return f;
}
}  // namespace

TEST_F(AIWorldTest, AllianceBlocsGrowThroughThirdNationsAndKeepOutOfPlayFlags) {
  Computer(5);
  Computer(1);
  Computer(2);
  Computer(3);
  g_aPlayers[7].m_nKind = PLAYER_OUT_OF_PLAY;
  g_aPlayers[8].m_nKind = PLAYER_OUT_OF_PLAY;
  SetRelation(1, 2, RELATION_ALLIED);  // 1 and 3 allied only through 2
  SetRelation(2, 3, RELATION_ALLIED);
  SetRelation(7, 8, RELATION_ALLIED);
  TakeAISnapshot();
  AIFindAllianceBlocs(5);
  EXPECT_EQ(AIBlocOf(5), 0);
  EXPECT_EQ(AIBlocOf(1), 1);
  EXPECT_EQ(AIBlocOf(2), 1);
  EXPECT_EQ(AIBlocOf(3), 1);
  EXPECT_EQ(AIBlocOf(7), 2);
  EXPECT_EQ(AIBlocOf(8), 2);
  EXPECT_EQ(g_AIBlocs.m_nCount, 3);
  EXPECT_FALSE(AIIsBlocOutOfPlay(1));
  EXPECT_TRUE(AIIsBlocOutOfPlay(2));
  // Owners without a bloc share one hostile bloc after the last, never -1.
  EXPECT_EQ(AIBlocOf(40), 3);
  EXPECT_EQ(AIBlocOf(127), 3);
}

// The blocs as the sweeps find them: a nation joins while some member counts it as allied, sweep
// after sweep until nobody is added.
static cAIBlocs SweptBlocs(i32 nation) {
  cAIBlocs t{};
  for (i32 i = 0; i < 64; ++i) {
    t.m_aiBloc[i] = -1;
    t.m_abOutOfPlay[i] = 1;
  }
  auto kind = [](i32 p) { return g_aPlayers[p].m_nKind; };
  auto grow = [&](i32 first) {
    const i32 bloc = t.m_nCount++;
    t.m_aiBloc[first] = bloc;
    t.m_abOutOfPlay[bloc] = kind(first) == PLAYER_OUT_OF_PLAY;
    for (bool added = true; added;) {
      added = false;
      for (i32 j = 0; j < 64; ++j) {
        if (t.m_aiBloc[j] >= 0 || kind(j) == PLAYER_NONE) continue;
        for (i32 m = 0; m < 64; ++m) {
          if (t.m_aiBloc[m] != bloc || g_aRelations[m][j] < RELATION_ALLIED) continue;
          t.m_aiBloc[j] = bloc;
          if (kind(j) != PLAYER_OUT_OF_PLAY) t.m_abOutOfPlay[bloc] = 0;
          added = true;
          break;
        }
      }
    }
  };
  if (kind(nation) != PLAYER_NONE) grow(nation);
  for (i32 i = 0; i < 64; ++i)
    if (t.m_aiBloc[i] < 0 && kind(i) != PLAYER_NONE) grow(i);
  return t;
}

TEST_F(AIWorldTest, AllianceBlocsEqualTheSweepsOnOneSidedAlliances) {
  // Worlds of random kinds and one-sided relations (an alliance from one side only joins in that
  // direction), from few alliances to many.
  u32 seed = 12345;
  auto draw = [&](u32 n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (u32 world = 0; world < 12; ++world) {
    const u32 allied = 1 + world * 4;  // in 1000
    for (i32 p = 0; p < 64; ++p) g_aPlayers[p].m_nKind = u8(draw(4));
    for (i32 a = 0; a < 64; ++a)
      for (i32 b = 0; b < 64; ++b) g_aRelations[a][b] = a == b ? u8(RELATION_SELF) : draw(1000) < allied ? u8(RELATION_ALLIED) : u8(draw(2));
    TakeAISnapshot();
    for (i32 nation : {0, 1, 17, 40, 63}) {
      AIFindAllianceBlocs(nation);
      const cAIBlocs want = SweptBlocs(nation);
      ASSERT_EQ(g_AIBlocs.m_nCount, want.m_nCount) << world << " " << nation;
      for (i32 p = 0; p < 64; ++p) ASSERT_EQ(g_AIBlocs.m_aiBloc[p], want.m_aiBloc[p]) << world << " " << nation << " " << p;
      for (i32 b = 0; b < want.m_nCount; ++b) ASSERT_EQ(g_AIBlocs.m_abOutOfPlay[b], want.m_abOutOfPlay[b]);
    }
  }
}

TEST_F(AIWorldTest, NationMaskMarksNationsAndAllies) {
  Computer(1);
  Computer(2);
  SetRelation(2, 4, RELATION_ALLIED);
  TakeAISnapshot();
  SetAINationMask(false, 1, -1, 2, -1);
  for (i32 p = 0; p < 8; ++p) EXPECT_EQ(g_abAINationMask[p], (p == 1 || p == 2 || p == 4) ? 1 : 0) << p;
  SetAINationMask(true, -1, -1, -1, -1);
  EXPECT_EQ(g_abAINationMask[63], 1);
}

TEST_F(AIWorldTest, CityRegionsFollowNeighboursAndStopAt255) {
  // 300 cities of two owners, each pair linked as neighbours: 150 regions fit, then a second world
  // of 300 lone cities gives 255 regions and 45 cities without one.
  for (u32 i = 0; i < 300; ++i) {
    cCity* c = static_cast<cCity*>(FacilityAt(FACILITY_CITY, i, u8(1 + (i / 2) % 2), -5.5 + 0.01 * (i % 100), -2 + 0.01 * (i / 100)));
    c->m_aiNeighbours[0] = i16(i ^ 1);
    c->m_aiNeighbours[1] = 599;  // no city there: the list ends
    c->m_aiNeighbours[2] = i16((i + 2) % 300);  // never read
  }
  TakeAISnapshot();
  AIBuildCityRegions(AI);
  EXPECT_EQ(g_nAIRegions, 150);
  EXPECT_EQ(g_nAICitiesWithoutRegion, 0u);
  EXPECT_EQ(g_anAICityRegion[0], g_anAICityRegion[1]);
  EXPECT_NE(g_anAICityRegion[0], g_anAICityRegion[2]);
  for (u32 i = 0; i < 300; ++i) static_cast<cCity*>(ResolveFacility(MakeHandle(i, 1)))->m_aiNeighbours[0] = -1;
  TakeAISnapshot();
  AIBuildCityRegions(AI);
  EXPECT_EQ(g_nAIRegions, 255);
  EXPECT_EQ(g_nAICitiesWithoutRegion, 45u);
  EXPECT_EQ(g_anAICityRegion[254], 254);
  EXPECT_EQ(g_anAICityRegion[255], AI_REGION_NONE);
  // The replay hands the verdicts to the live cities.
  ResetAIOrderQueues();
  ASSERT_TRUE(ApplyAIOrders(MAIN));
  EXPECT_EQ(u8(static_cast<cCity*>(ResolveFacility(MakeHandle(100, 1)))->m_iAIRegion), 100);
  EXPECT_EQ(u8(static_cast<cCity*>(ResolveFacility(MakeHandle(299, 1)))->m_iAIRegion), AI_REGION_NONE);
}

TEST_F(AIWorldTest, FleetIdsOutsideTheRangeAreNoneAndNewIdsSkipCarriedOnes) {
  cUnit* loaded = ArmyAt(UNIT_FRIGATE, 1, 0, -1);
  cUnit* other = ArmyAt(UNIT_FRIGATE, 1, 0, -1.2);
  loaded->m_iFleet = 250;  // as a damaged save may hold
  other->m_iFleet = 0;
  TakeAISnapshot();
  RunAIPass(true);
  // Id 250 is none: the army joins its neighbour's fleet 0 rather than keeping a stranger's id.
  EXPECT_EQ(Snap(loaded)->m_iFleet, 0);
  EXPECT_EQ(FindFreeFleetId(), 1);
  // Published after the pass, applied by the replay.
  Computer(1);
  g_GameClock.timeMs += 1000;
  UpdateAIScheduler(MAIN);
  UpdateAIScheduler(MAIN);
  ASSERT_FALSE(IsAIReplayPending());
  EXPECT_EQ(loaded->m_iFleet, 0);
  EXPECT_EQ(other->m_iFleet, 0);
}

TEST_F(AIWorldTest, ProductionHistoryBlock) {
  ResetAIProductionHistory();
  for (auto& row : g_aAIProductionHistory)
    for (i32 v : row) EXPECT_EQ(v, -1);
  u8 bytes[AI_PRODUCTION_HISTORY_BYTES];
  for (u32 i = 0; i < AI_PRODUCTION_HISTORY_BYTES; ++i) bytes[i] = u8(i * 7);
  FILE* f = BytesFile(bytes, AI_PRODUCTION_HISTORY_BYTES);
  ASSERT_TRUE(LoadAIProductionHistory(f));
  std::fclose(f);
  // Nation by nation, entry 0 first, little-endian.
  EXPECT_EQ(g_aAIProductionHistory[0][1], i32(GetU32(bytes + 4)));
  EXPECT_EQ(g_aAIProductionHistory[3][2], i32(GetU32(bytes + 4 * 32)));
  u8 back[AI_PRODUCTION_HISTORY_BYTES];
  EncodeAIProductionHistory(back);
  EXPECT_EQ(std::memcmp(back, bytes, sizeof(bytes)), 0);
  // A short block is refused and changes nothing.
  FILE* s = BytesFile(bytes, 100);
  const i32 keep = g_aAIProductionHistory[63][9];
  EXPECT_FALSE(LoadAIProductionHistory(s));
  std::fclose(s);
  EXPECT_EQ(g_aAIProductionHistory[63][9], keep);
  // A level start fills it with -1 again.
  ResetAIForLevel();
  EXPECT_EQ(g_aAIProductionHistory[63][9], -1);
}

TEST_F(AIWorldTest, DisabledFlagStopsPassesAndSurvivesASave) {
  Computer(1);
  g_bAIDisabled = 1;
  FILE* f = std::tmpfile();
  SaveAIDisabledFlag(f);
  g_bAIDisabled = 0;
  std::rewind(f);
  ASSERT_TRUE(LoadAIDisabledFlag(f));
  EXPECT_EQ(g_bAIDisabled, 1);
  EXPECT_FALSE(LoadAIDisabledFlag(f));  // nothing left: unchanged
  std::fclose(f);
  EXPECT_EQ(g_bAIDisabled, 1);
  const u32 passes = GetAIPassCounter();
  for (i32 i = 0; i < 5; ++i) {
    g_GameClock.timeMs += 600;
    UpdateAIScheduler(MAIN);
  }
  EXPECT_EQ(GetAIPassCounter(), passes);
  g_bAIDisabled = 0;
  g_GameClock.timeMs += 600;
  UpdateAIScheduler(MAIN);
  EXPECT_EQ(GetAIPassCounter(), passes + 1);
}

TEST_F(AIWorldTest, PassesStartAtMostEvery500MsOfGameTime) {
  Computer(1);
  const u32 start = GetAIPassCounter();
  struct {
    u32 advance;
    u32 passes;  // passes started so far
  } steps[] = {{600, 1}, {100, 1}, {100, 1}, {300, 1}, {1, 2}, {0, 2}};
  for (const auto& s : steps) {
    g_GameClock.timeMs += s.advance;
    UpdateAIScheduler(MAIN);  // replay of the previous pass, then maybe a new one
    UpdateAIScheduler(MAIN);
    EXPECT_EQ(GetAIPassCounter() - start, s.passes) << s.advance;
  }
  // Game time that went backwards starts one too.
  g_GameClock.timeMs -= 5000;
  UpdateAIScheduler(MAIN);
  EXPECT_EQ(GetAIPassCounter() - start, 3u);
}

TEST_F(AIWorldTest, RegionsWeighTheirArmiesAgainstTheirNeighbours) {
  Computer(1);
  Computer(2);
  g_aPlayers[3].m_nKind = PLAYER_OUT_OF_PLAY;
  // Nation 1: two groups of cities (two regions); nation 2's region borders the first, nation 3
  // (out of play) borders the second.
  cCity* a = static_cast<cCity*>(FacilityAt(FACILITY_CITY, 1, 1, -5.5, -2));
  cCity* b = static_cast<cCity*>(FacilityAt(FACILITY_CITY, 2, 1, -5.5, -1.5));
  cCity* c = static_cast<cCity*>(FacilityAt(FACILITY_CITY, 3, 1, -5.5, 2));
  cCity* e = static_cast<cCity*>(FacilityAt(FACILITY_CITY, 4, 2, -4, -2));
  cCity* o = static_cast<cCity*>(FacilityAt(FACILITY_CITY, 5, 3, -4, 2));
  a->m_aiNeighbours[0] = 2;
  b->m_aiNeighbours[0] = 1;
  a->m_aiNeighbours[1] = 4;
  c->m_aiNeighbours[0] = 5;
  (void)e;
  (void)o;
  for (i32 i = 0; i < 3; ++i) ArmyAt(UNIT_INFANTRY, 2, -4, -2.1 + 0.01 * i);  // 3.0 by nation 2's city
  ArmyAt(UNIT_CAVALRY, 1, -5.4, 2);  // region of c: armor only
  ArmyAt(UNIT_CAVALRY, 1, -5.4, 2.1);
  ArmyAt(UNIT_CAVALRY, 1, -5.4, 2.2);
  ArmyAt(UNIT_FIGHTER, 4, -5, 0);  // a nation without cities
  Computer(4);
  TakeAISnapshot();
  RunAIPass(false);
  const u8 ra = g_anAICityRegion[1], rc = g_anAICityRegion[3], re = g_anAICityRegion[4];
  EXPECT_EQ(g_anAICityRegion[2], ra);
  EXPECT_NE(ra, rc);
  // Region a+b: 2 cities want 3.2, plus nation 2's 3.0 less 1.2 for its city, at 0.35 for a computer.
  EXPECT_NEAR(g_aAIRegions[ra].m_fWanted, 3.2f + 0.35f * 1.8f, 1e-4f);
  // Region c borders only an out-of-play nation: 1.6 wanted; all armor, so no infantry to spare.
  EXPECT_FLOAT_EQ(g_aAIRegions[rc].m_fWanted, 1.6f);
  EXPECT_FLOAT_EQ(g_aAIRegions[rc].m_fPresent, 3.0f);
  EXPECT_FLOAT_EQ(g_aAIRegions[rc].m_fSurplusInfantry, 0.0f);
  EXPECT_FLOAT_EQ(g_aAIRegions[re].m_afStrength[UNIT_INFANTRY], 3.0f);
  // The fighter of a nation without cities belongs to no region.
  f32 air = 0;
  for (i32 r = 0; r < g_nAIRegions; ++r) air += g_aAIRegions[r].m_afStrength[UNIT_FIGHTER];
  EXPECT_FLOAT_EQ(air, 0.0f);
}

TEST_F(AIWorldTest, ProductionRespectsFundsFlagsAndBothArmyValueLimits) {
  cFacility* city = FacilityAt(FACILITY_CITY, 1, 1, -5.5, -2, 100000);
  cFacility* barracks = FacilityAt(FACILITY_BARRACKS, 2, 1, -5.5, -1.9);
  barracks->m_hParent = g_FacilityPool.GetHandle(city);
  ArmyAt(UNIT_INFANTRY, 1, -5.4, -2);  // worth 1000
  struct {
    const char* what;
    f32 funds;
    u8 flags;
    f32 relative;  // times the population
    f32 absolute;
    bool builds;
  } cases[] = {
      {"no limits", 5000, 0x01, -1, -1, true},
      {"funds below an infantry", 900, 0x01, -1, -1, false},
      {"planning switched off", 5000, 0x00, -1, -1, false},
      {"absolute limit reached", 5000, 0x01, -1, 1000, false},
      {"absolute limit above", 5000, 0x01, -1, 1001, true},
      {"relative limit reached", 5000, 0x01, 0.01f, -1, false},
      {"relative limit above", 5000, 0x01, 0.02f, -1, true},
  };
  for (const auto& c : cases) {
    Computer(1, c.funds);
    g_aPlayers[1].m_nFlags = c.flags;
    g_aPlayers[1].m_fArmyLimitRelative = c.relative;
    g_aPlayers[1].m_fArmyLimitAbsolute = c.absolute;
    TakeAISnapshot();
    RunAIPass(false);
    EXPECT_EQ(g_AIOrderQueues.m_anCount[AI_QUEUE_BUILDS], c.builds ? 1u : 0u) << c.what;
    if (c.builds) { EXPECT_EQ(g_AIOrderQueues.m_aBuilds[0].m_hFacility, g_FacilityPool.GetHandle(barracks)) << c.what; }
  }
}

TEST_F(AIWorldTest, ABeatenNationGivesItsForcesAwayThenSurrenders) {
  struct {
    const char* what;
    u8 flags;
    bool barracks, armor, frigate, fighter;
    f32 funds;
    u32 transfers, money, surrenders;
  } cases[] = {
      {"a barracks left: nothing", 0x0C, true, true, false, false, 1000, 0, 0, 0},
      {"may give up but not give away: surrenders", 0x04, false, true, false, false, 1000, 0, 0, 1},
      {"may not give up: nothing", 0x08, false, true, false, false, 1000, 0, 0, 0},
      {"armor first", 0x0C, false, true, true, true, 1000, 1, 0, 0},
      {"then ships", 0x0C, false, false, true, true, 1000, 1, 0, 0},
      {"then aircraft, to a nation with a base in range", 0x0C, false, false, false, true, 1000, 1, 0, 0},
      {"then money", 0x0C, false, false, false, false, 1000, 0, 1, 0},
      {"nothing left: surrenders", 0x0C, false, false, false, false, 400, 0, 0, 1},
  };
  for (const auto& c : cases) {
    ClearFacilityPool();
    ClearUnitPoolAtLevelEnd();
    ResetAIForLevel();  // the pass counter starts again: pass 1 is nation 1's turn
    Computer(1, c.funds);
    Computer(2);
    SetRelation(1, 2, RELATION_ALLIED);
    g_aPlayers[1].m_nFlags = u8(c.flags | 0x01);
    g_aPlayers[1].m_fArmyLimitAbsolute = 0;  // builds nothing
    FacilityAt(FACILITY_CITY, 1, 2, -5.5, -2, 1000);
    if (c.barracks) FacilityAt(FACILITY_BARRACKS, 2, 1, -5.5, -1.9);
    if (c.armor) ArmyAt(UNIT_CAVALRY, 1, -4, 0);
    if (c.frigate) ArmyAt(UNIT_FRIGATE, 1, 0, -1);
    if (c.fighter) ArmyAt(UNIT_FIGHTER, 1, -5.4, -2);
    FacilityAt(FACILITY_AIRBASE, 3, 2, -5.5, -2.1);  // the ally's base for the aircraft
    TakeAISnapshot();
    RunAIPass(false);
    EXPECT_EQ(g_AIOrderQueues.m_anCount[AI_QUEUE_TRANSFERS], c.transfers) << c.what;
    EXPECT_EQ(g_AIOrderQueues.m_anCount[AI_QUEUE_MONEY], c.money) << c.what;
    EXPECT_EQ(g_AIOrderQueues.m_anCount[AI_QUEUE_SURRENDERS], c.surrenders) << c.what;
    if (c.transfers) { EXPECT_EQ(g_AIOrderQueues.m_aTransfers[0].m_nTo, 2u) << c.what; }
  }
  // The surrender's replay: nation 1 is out and its armies and facilities pass to player 0.
  ASSERT_TRUE(ApplyAIOrders(THREAD_SLOT_MAIN));
  EXPECT_TRUE(g_aPlayers[1].m_nFlags & 0x10);
  const cWorldNotice* notice = FindWorldNotice(231);  // "~%d %s surrendered!"
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->m_nFlags, 128u);
}

TEST_F(AIWorldTest, OwnerArmyListsHoldEachOwnersLiveArmiesInSlotOrder) {
  // Armies of three nations and an owner past the table, interleaved in the pool, one of them beaten.
  Computer(1);
  Computer(2);
  cUnit* beaten = nullptr;
  for (u32 k = 0; k < 30; ++k) {
    const u8 owner = k % 4 == 3 ? u8(127) : u8(1 + k % 3);
    cUnit* u = ArmyAt(k % 5 == 0 ? UNIT_FIGHTER : UNIT_INFANTRY, owner, -2.0 + 0.1 * k, -4.0);
    if (k == 7) beaten = u;
  }
  beaten->m_fStrength = 0.0f;
  TakeAISnapshot();
  for (i32 owner : {0, 1, 2, 3, 127}) {
    std::vector<i32> want;
    for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
      const cUnit* u = AIUnitByIndex(i);
      if (AIIsLive(u) && (u->m_nOwner == owner || (owner >= 64 && u->m_nOwner >= 64))) want.push_back(i);
    }
    const cAIArmiesOfOwner list = AIArmiesOfOwner(owner);
    ASSERT_EQ(u32(list.m_nCount), want.size()) << owner;
    for (u32 k = 0; k < want.size(); ++k) {
      EXPECT_EQ(list[i32(k)].m_iSlot, want[k]);
      EXPECT_EQ(list[i32(k)].m_pUnit, AIUnitByIndex(want[k]));
      EXPECT_EQ(std::memcmp(list[i32(k)].m_afPos, AIUnitByIndex(want[k])->m_afPosition, 12), 0);
    }
  }
  // Outside the nations' passes nothing made from the snapshot is taken again.
  EXPECT_NE(AINationPassStamp(), AINationPassStamp());
}
