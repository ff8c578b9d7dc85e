#include <cmath>
#include <cstring>

#include "world_fixture.h"

namespace {
// Two armies exactly d apart along the equator (chord d in float arithmetic).
void PlaceApart(cUnit* a, cUnit* b, f32 d) {
  Set3(a->m_afPosition, 1, 0, 0);
  Set3(b->m_afPosition, 1, d, 0);
  while (Dist3(a->m_afPosition, b->m_afPosition) < d) b->m_afPosition[1] = std::nextafter(b->m_afPosition[1], 1.0f);
  while (Dist3(a->m_afPosition, b->m_afPosition) > d) b->m_afPosition[1] = std::nextafter(b->m_afPosition[1], 0.0f);
}

// One battle update, then the route thread's answers to the reach questions it asked.
void RunBattles(u32 ms) {
  g_GameClock.Advance(ms);
  RebuildUnitGrid();
  RebuildFacilityGrid();
  UpdateBattles(0);
  AnswerRouteRequests();
}
}  // namespace

TEST_F(WorldTest, BattleStartsStrictlyInsideTwentyKm) {
  cUnit* a = Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* b = Army(UNIT_INFANTRY, 2, 0, 0);
  PlaceApart(a, b, BATTLE_START_DISTANCE);
  ASSERT_EQ(Dist3(a->m_afPosition, b->m_afPosition), BATTLE_START_DISTANCE);
  RunBattles(16);
  RunBattles(16);
  EXPECT_FALSE(IsAnyBattleActive());
  PlaceApart(a, b, 19.9f * kKm);
  RunBattles(16);
  EXPECT_FALSE(IsAnyBattleActive());  // the reach answer is still out
  RunBattles(16);
  EXPECT_TRUE(IsAnyBattleActive());
  EXPECT_EQ(a->m_iBattle, b->m_iBattle);
  EXPECT_EQ(a->GetTaskType(), u32(TASK_BATTLE));
}

TEST_F(WorldTest, WhoFightsWhom) {
  struct cCase {
    u8 typeA, typeB;
    u8 relation;
    bool regionB;
    bool fights;
  };
  const cCase cases[] = {
      {UNIT_CARRIER, UNIT_TRANSPORT, RELATION_WAR, false, false},   // neither is a combat type
      {UNIT_FRIGATE, UNIT_TRANSPORT, RELATION_WAR, false, true},
      {UNIT_INFANTRY, UNIT_FRIGATE, RELATION_WAR, false, false},    // land and sea apart
      {UNIT_INFANTRY, UNIT_FRIGATE, RELATION_WAR, true, true},      // unless in a coastal region
      {UNIT_INFANTRY, UNIT_INFANTRY, RELATION_PEACE, false, false}, // only war starts battles
      {UNIT_FIGHTER, UNIT_INFANTRY, RELATION_WAR, false, false},    // planes do not start by meeting
  };
  for (const cCase& c : cases) {
    ResetBattles();
    g_UnitPool.Clear();
    SetRelation(1, 2, c.relation);
    Army(c.typeA, 1, 0, 0);
    cUnit* b = Army(c.typeB, 2, 5, 0);
    if (c.regionB) b->m_nFlagsC |= UNIT_C_IN_REGION;
    ClearReachabilityCaches();
    RunBattles(16);
    RunBattles(16);
    EXPECT_EQ(IsAnyBattleActive(), c.fights) << int(c.typeA) << " vs " << int(c.typeB);
  }
}

TEST_F(WorldTest, DamageModelCases) {
  struct cCase {
    const char* name;
    f32 factorA;  // the first side's combat factor
    f32 strengthA, strengthB;
    u8 relation;
    bool frozenB;
    f32 wantLossB;  // strength lost by B over one game day
  };
  // One game day: budget 1/7; with total attack below 3 it is scaled to 3/7 per unit of attack.
  const cCase cases[] = {
      {"even", 1, 1, 1, RELATION_WAR, false, 1.0f * (3.0f / 2.0f) / 7.0f},
      {"peace still fights", 1, 1, 1, RELATION_PEACE, false, 1.0f * (3.0f / 2.0f) / 7.0f},
      {"allies spare", 1, 1, 1, RELATION_ALLIED, false, 0.0f},
      {"frozen takes nothing", 1, 1, 1, RELATION_WAR, true, 0.0f},
  };
  for (const cCase& c : cases) {
    f32 days = 1.0f;
    cUnit* a = Army(UNIT_INFANTRY, 1, 0, 0);
    cUnit* b = Army(UNIT_INFANTRY, 2, 0, 0);
    SetRelation(1, 2, c.relation);
    a->m_fStrength = c.strengthA;
    b->m_fStrength = c.strengthB;
    a->m_fCombatFactor = c.factorA;
    if (c.frozenB) b->m_nFlagsB |= ENTITY_B_SKIP_UPDATE;
    cBattle bt{};
    bt.m_iMarkerSlot = 0;
    cUnit* list[2] = {a, b};
    ResolveBattleDamage(&bt, 0, list, 2, false, days);
    EXPECT_NEAR(c.strengthB - b->m_fStrength, c.wantLossB, 1e-5f) << c.name;
    DestroyUnit(a);
    DestroyUnit(b);
  }
}

TEST_F(WorldTest, CityFactorSlowBattlesAndBooking) {
  cUnit* inf = Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* foe = Army(UNIT_INFANTRY, 2, 0, 0);
  Facility(FACILITY_CITY, 0, 1, 10, 0);
  Facility(FACILITY_CITY, 1, 1, -10, 0);
  RebuildUnitGrid();
  RebuildFacilityGrid();
  RunBattles(16);
  RunBattles(16);  // computes the factors and starts the battle
  ASSERT_GE(inf->m_iBattle, 0);
  EXPECT_EQ(inf->m_fCombatFactor, 3.0f);
  EXPECT_NE(inf->m_nFlagsC & UNIT_C_NEAR_FRIENDLY_CITY, 0);
  // Attack 3 (infantry) + 1 (foe) = 4 >= 3: the budget is days/7 unscaled.
  inf->m_fStrength = 1;
  foe->m_fStrength = 1;
  cBattle& b = g_aBattles[inf->m_iBattle];
  std::memset(b.m_afValueLost, 0, sizeof(b.m_afValueLost));
  std::memset(b.m_afValueDestroyed, 0, sizeof(b.m_afValueDestroyed));
  cUnit* list[2] = {inf, foe};
  ResolveBattleDamage(&b, 0, list, 2, false, 7.0f);
  EXPECT_NEAR(1 - foe->m_fStrength, 3.0f, 1e-4f);       // deals three times its strength
  EXPECT_NEAR(1 - inf->m_fStrength, 1.0f / 3.0f, 1e-4f);  // loses a third per hit
  // Booked at the full hit, more than the foe had left.
  EXPECT_NEAR(b.m_afValueLost[2], 3.0f * 1000.0f, 0.5f);
  EXPECT_NEAR(b.m_afValueDestroyed[1], 3.0f * 1000.0f, 0.5f);

  // A total attack of 0.6 spends the minimum of 3 per week: five times faster.
  cUnit* x = Army(UNIT_INFANTRY, 3, 100, 100);
  cUnit* y = Army(UNIT_INFANTRY, 4, 100, 100);
  x->m_fStrength = 0.3f;
  y->m_fStrength = 0.3f;
  x->m_fCombatFactor = y->m_fCombatFactor = 1;
  cBattle c{};
  cUnit* l2[2] = {x, y};
  ResolveBattleDamage(&c, 0, l2, 2, false, 0.1f);
  EXPECT_NEAR(0.3f - y->m_fStrength, 0.3f * 0.1f / 7.0f * 5.0f, 1e-5f);
}

TEST_F(WorldTest, AircraftTakeDamageOnlyWithoutSurface) {
  cUnit* attacker = Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* ground = Army(UNIT_INFANTRY, 2, 0, 0);
  cUnit* plane = Army(UNIT_FIGHTER, 2, 0, 0);
  cUnit* list[3] = {attacker, ground, plane};
  cBattle b{};
  ResolveBattleDamage(&b, 0, list, 3, false, 1.0f);
  EXPECT_EQ(plane->m_fStrength, 1.0f);
  EXPECT_LT(ground->m_fStrength, 1.0f);
  ground->m_fStrength = 0;
  ResolveBattleDamage(&b, 0, list, 3, false, 1.0f);
  EXPECT_LT(plane->m_fStrength, 1.0f);
  // A client shows the hits but applies none.
  f32 s = plane->m_fStrength;
  ResolveBattleDamage(&b, 0, list, 3, true, 1.0f);
  EXPECT_EQ(plane->m_fStrength, s);
}

TEST_F(WorldTest, CapturesAfterBattles) {
  g_iLocalPlayer = 9;
  Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* armor = Army(UNIT_CAVALRY, 1, 200, 0);
  cFacility* city = Facility(FACILITY_CITY, 0, 2, 10, 0);
  std::snprintf(city->m_acName, 32, "Testburg");
  cFacility* bar = Facility(FACILITY_BARRACKS, 1, 2, 12, 0);
  bar->m_hParent = g_FacilityPool.GetHandle(city);
  cFacility* other = Facility(FACILITY_CITY, 2, 2, 200, 10);
  g_aPlayers[2].m_nKind = PLAYER_COMPUTER;
  RunBattles(16);
  EXPECT_EQ(city->m_nOwner, 1);
  EXPECT_EQ(bar->m_nOwner, 1);  // dependents follow their city
  EXPECT_TRUE(WasNoticePosted(199));
  EXPECT_EQ(other->m_nOwner, 2);  // armor never captures
  (void)armor;

  // A defended city and busy infantry take nothing.
  cFacility* held = Facility(FACILITY_CITY, 3, 2, 400, 0);
  Army(UNIT_INFANTRY, 2, 400, 30);  // defender within 60 km, 30 km from the city
  cUnit* raider = Army(UNIT_INFANTRY, 1, 400, -40);
  SetRelation(1, 2, RELATION_PEACE);  // no battle, but no alliance either
  RunBattles(16);
  EXPECT_EQ(held->m_nOwner, 2);
  (void)raider;
}

TEST_F(WorldTest, EndedBattleSlotReuseFollowsMarker) {
  cUnit* a = Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* b = Army(UNIT_INFANTRY, 2, 1, 0);
  RunBattles(16);
  RunBattles(16);
  ASSERT_EQ(a->m_iBattle, 0);
  g_aBattles[0].m_iMarkerSlot = 2;
  g_aBattles[0].m_afValueLost[1] = 1500;  // between 1000 and 3000: 5 s
  b->m_fStrength = 0;
  RunBattles(16);
  EXPECT_EQ(g_aBattles[0].m_nCount, 0);
  EXPECT_EQ(g_aBattles[0].m_nEffectPeriod, 5000u);
  cUnit* c = Army(UNIT_INFANTRY, 2, 1, 0);
  RunBattles(16);
  RunBattles(16);
  EXPECT_EQ(c->m_iBattle, 1);  // slot 0 is still reserved for its marker
  for (int i = 0; i < 400; ++i) g_GameClock.Advance(16);
  c->m_fStrength = 0;
  RunBattles(16);
  cUnit* d = Army(UNIT_INFANTRY, 2, 1, 0);
  RunBattles(16);
  RunBattles(16);
  EXPECT_EQ(d->m_iBattle, 0);
}

TEST_F(WorldTest, AttackBandsAndTargetSwitch) {
  cUnit* att = Army(UNIT_CAVALRY, 1, 0, 0);
  cUnit* tgt = Army(UNIT_CAVALRY, 2, 100, 0);
  cTaskAttack* t = static_cast<cTaskAttack*>(CreateTask(TASK_ATTACK));
  t->SetTargetFromPosition(att, tgt, g_UnitPool.GetHandle(tgt), 20, 0, 0);
  SetOrAppendUnitTask(att, t, false);
  Step(100);
  StepUnitTask(0, att);
  EXPECT_EQ(t->m_iChild, TASK_NONE);  // the route is asked for first
  AnswerRouteRequests();
  StepUnitTask(0, att);
  EXPECT_NE(t->m_iChild, TASK_NONE);  // far: plans and moves
  struct cBand {
    f32 km;
    bool keepsChild;
  };
  for (cBand band : {cBand{12, true}, cBand{5, false}}) {
    f32 p[3];
    PointAtKm(band.km, 0, p);
    std::memcpy(tgt->m_afPosition, p, 12);
    Set3(att->m_afPosition, 1, 0, 0);
    if (t->m_iChild == TASK_NONE) t->m_iChild = GetTaskIndex(CreateTask(TASK_WAIT));
    f32 before[3];
    std::memcpy(before, att->m_afPosition, 12);
    StepUnitTask(0, att);
    EXPECT_EQ(t->m_iChild != TASK_NONE, band.keepsChild) << band.km;
    EXPECT_EQ(Dist3(before, att->m_afPosition), 0.0f) << band.km;  // no movement inside 18.75 km
  }
  // A nearly beaten target in a battle hands the attack to its side's strongest army.
  cUnit* ally1 = Army(UNIT_CAVALRY, 2, 300, 0);
  cUnit* ally2 = Army(UNIT_CAVALRY, 2, 300, 0);
  cUnit* foe = Army(UNIT_CAVALRY, 3, 300, 0);
  g_aBattles[5].m_nCount = 0;
  g_aBattles[5].AddUnit(0, foe);
  g_aBattles[5].AddUnit(0, tgt);
  g_aBattles[5].AddUnit(0, ally1);
  g_aBattles[5].AddUnit(0, ally2);
  tgt->m_fStrength = 0.05f;
  ally1->m_fStrength = 0.5f;
  ally2->m_fStrength = 0.7f;
  StepUnitTask(0, att);
  EXPECT_EQ(t->m_hTarget, g_UnitPool.GetHandle(ally2));
}

TEST_F(WorldTest, BattleTaskNearPositionBuildsNoChild) {
  cUnit* u = Army(UNIT_INFANTRY, 1, 0, 0);
  g_aBattles[2].m_nCount = 0;
  g_aBattles[2].AddUnit(0, u);
  PointAtKm(0.5f, 0, g_aBattles[2].m_afPosition);
  GiveTaskBattle(0, u, 2, false);
  cTaskBattle* t = static_cast<cTaskBattle*>(u->GetTask());
  ASSERT_EQ(t->m_nType, u32(TASK_BATTLE));
  Step(100);
  StepUnitTask(0, u);
  EXPECT_EQ(t->m_iChild, TASK_NONE);
  EXPECT_EQ(t->m_nBattleFlags & BATTLE_TASK_ARRIVED, 0);
  StepUnitTask(0, u);  // not renewed: finishes
  EXPECT_TRUE(u->IsIdle(0));
  cUnit* f = Army(UNIT_FIGHTER, 1, 0, 0);
  GiveTaskBattle(0, f, 2, true);
  EXPECT_TRUE(f->IsIdle(0));  // an idle flier is spared
}

TEST_F(WorldTest, LocalWithdrawalSoundsTheEndOnce) {
  // The local player's fighter fights beside an ally's infantry; when the infantry falls the local
  // side has no surface army left, and the fighter leaves the battle.
  g_iLocalPlayer = 1;
  for (u8 p : {2, 3}) g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
  g_aPlayers[1].m_nKind = PLAYER_LOCAL_HUMAN;  // computer planes would withdraw on their own
  SetRelation(1, 3, RELATION_ALLIED);
  cUnit* ally = Army(UNIT_INFANTRY, 3, 0, 0);
  cUnit* fighter = Army(UNIT_FIGHTER, 1, 0, 0);
  static_cast<cPlane*>(fighter)->m_nPlaneFlags |= 1;  // no bases needed
  cUnit* foe = Army(UNIT_CAVALRY, 2, 0, 0);
  ally->m_fStrength = 0.001f;
  cBattle& b = g_aBattles[0];
  b.m_nCount = 0;
  Copy3(b.m_afPosition, ally->m_afPosition);
  b.m_nLastActive = g_GameClock.timeMs;
  b.AddUnit(0, ally);
  b.AddUnit(0, foe);
  b.AddUnit(0, fighter);
  std::memset(g_anWorldSoundRequests, 0, sizeof(g_anWorldSoundRequests));
  for (i32 i = 0; i < 20 && fighter->m_iBattle >= 0; ++i) RunBattles(200);
  ASSERT_EQ(fighter->m_iBattle, -1);
  EXPECT_EQ(g_anWorldSoundRequests[0], 1u);  // the end sound's last note, once
}
