// Nuclear bases: production, flight, the strike under uneven ticks, its notice and message 31.
#include <cstring>
#include <random>

#include "multiplayer/world_messages.h"
#include "tests/world/world_fixture.h"
#include "world/diplomacy.h"
#include "world/nuclear_bases.h"

namespace {

i32 CountNotices(i32 textId) {
  i32 n = 0;
  u32 k = g_nWorldNoticeCount < WORLD_NOTICE_CAPACITY ? g_nWorldNoticeCount : WORLD_NOTICE_CAPACITY;
  for (u32 i = 0; i < k; ++i) n += g_aWorldNotices[i].m_nTextId == textId;
  return n;
}

}  // namespace

class NuclearTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    for (u8 p : {1, 2, 3}) g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
    m_pBase = static_cast<cNuclearBase*>(Facility(FACILITY_NUCLEAR_BASE, 7, 1, 0, 0));
    PointAtKm(3000, 0, m_afTarget);
  }
  // One tick of the facilities at the given game-clock step and time scale.
  void FacilityTick(u32 ms, f32 timeScale = 1.0f) {
    g_GameClock.Advance(ms);
    g_Calendar.m_fTimeScale = timeScale;
    g_nNuclearExplosions = 0;
    UpdateFacilities(THREAD_SLOT_MAIN);
  }
  cNuclearBase* m_pBase;
  f32 m_afTarget[3];
};

TEST_F(NuclearTest, StrikeLandsOnceUnderUnevenTicks) {
  for (u32 seed = 1; seed <= 12; ++seed) {
    ClearUnitPoolAtLevelEnd();
    ClearWorldNotices();
    std::mt19937 rng(seed);
    std::uniform_int_distribution<u32> step(1, 200);
    cUnit* victims[3];
    for (i32 i = 0; i < 3; ++i) victims[i] = Army(UNIT_INFANTRY, 2, 3000 + 10.0f * i, 5);
    m_pBase->m_nMissileState = MISSILE_READY;
    m_pBase->LaunchMissile(m_afTarget);
    cUnit* late = nullptr;
    for (i32 t = 0; t < 200000 && m_pBase->m_nMissileState != MISSILE_NONE; ++t) {
      FacilityTick(step(rng), 30.0f);
      // An infantry that walks in after the blast reached full size is not struck again.
      if (!late && m_pBase->m_nMissileState == MISSILE_EXPLODING && m_pBase->m_fFlightProgress > 1.0f &&
          victims[0]->m_fStrength < 0)
        late = Army(UNIT_INFANTRY, 2, 3000, 0);
    }
    ASSERT_EQ(m_pBase->m_nMissileState, MISSILE_NONE) << seed;
    for (cUnit* v : victims) EXPECT_EQ(v->m_fStrength, -0.01f) << seed;
    EXPECT_EQ(CountNotices(121), 1) << seed;
    EXPECT_EQ(CountNotices(120), 1) << seed;
    if (late) { EXPECT_EQ(late->m_fStrength, 1.0f) << seed; }
    EXPECT_NE(g_nNuclearFlashTime, 0u);
  }
}

TEST_F(NuclearTest, StrikeValuesNoticesAndAlliances) {
  struct {
    const char* what;
    i32 infantry;
    u8 attackerKind;
    bool allied;
    bool notice, war;
  } cases[] = {
      {"worth 1.5: no notice", 1, PLAYER_LOCAL_HUMAN, true, false, false},
      {"worth 3: notice, the alliance holds", 3, PLAYER_LOCAL_HUMAN, true, true, false},
      {"worth 5 by a human ally: war", 5, PLAYER_LOCAL_HUMAN, true, true, true},
      {"worth 5 by a computer ally: no war", 5, PLAYER_COMPUTER, true, true, false},
  };
  for (const auto& c : cases) {
    ClearUnitPoolAtLevelEnd();
    ClearWorldNotices();
    ResetDiplomacy();
    g_aPlayers[1].m_nKind = c.attackerKind;
    if (c.allied) SetRelation(1, 2, RELATION_ALLIED);
    g_aAllianceAllowed[1][2] = g_aAllianceAllowed[2][1] = 1;
    for (i32 i = 0; i < c.infantry; ++i) Army(UNIT_INFANTRY, 2, 3000, 0);
    if (c.infantry == 1) Army(UNIT_INFANTRY, 2, 3000, 0)->m_fStrength = 0.5f;
    // Other kinds inside the radius survive; owners out of play lose their infantry unbooked.
    cUnit* tank = Army(UNIT_CAVALRY, 2, 3000, 0);
    cUnit* ship = Army(UNIT_FRIGATE, 2, 3000, 0);
    cUnit* plane = Army(UNIT_FIGHTER, 2, 3000, 0);
    NuclearStrike(m_afTarget, NUCLEAR_STRIKE_RADIUS, 1);
    EXPECT_EQ(WasNoticePosted(121), c.notice) << c.what;
    EXPECT_EQ(g_aRelations[1][2] == RELATION_WAR, c.war) << c.what;
    EXPECT_EQ(g_aAllianceAllowed[1][2] == 0, c.war) << c.what;
    for (cUnit* u : {tank, ship, plane}) EXPECT_EQ(u->m_fStrength, 1.0f) << c.what;
  }
  g_aPlayers[1].m_nKind = PLAYER_COMPUTER;
  // The army in the highest slot in use is reached like every other.
  ClearUnitPoolAtLevelEnd();
  cUnit* last = nullptr;
  for (i32 i = 0; i < 5; ++i) last = Army(UNIT_INFANTRY, 3, 3000, 0);
  ASSERT_EQ(g_UnitPool.m_iHighestIndex, g_UnitPool.IndexOfMemory(last));
  NuclearStrike(m_afTarget, NUCLEAR_STRIKE_RADIUS, 1);
  EXPECT_EQ(last->m_fStrength, -0.01f);
  cUnit* outsider = Army(UNIT_INFANTRY, 64, 3000, 0);
  NuclearStrike(m_afTarget, NUCLEAR_STRIKE_RADIUS, 1);
  EXPECT_EQ(outsider->m_fStrength, -0.01f);
}

TEST_F(NuclearTest, ProductionFlightTimeAndCapture) {
  // A missile finished while another is in the air waits in production.
  m_pBase->StartProduction(UNIT_NUKE_LAUNCHER);
  m_pBase->m_fDaysLeft = 0.001f;
  m_pBase->m_nMissileState = MISSILE_FLYING;
  m_pBase->m_fFlightProgress = 0;
  Copy3(m_pBase->m_afMissileTarget, m_afTarget);
  FacilityTick(100, 0.0f);  // time scale 0: production and flight both stand still
  EXPECT_EQ(m_pBase->m_fFlightProgress, 0.0f);
  FacilityTick(100, 1.0f);
  EXPECT_EQ(m_pBase->m_nMissileState, MISSILE_FLYING);
  EXPECT_EQ(m_pBase->m_iItem, i32(UNIT_NUKE_LAUNCHER));
  m_pBase->m_nMissileState = MISSILE_NONE;
  FacilityTick(100, 1.0f);
  EXPECT_EQ(m_pBase->m_nMissileState, MISSILE_READY);
  EXPECT_EQ(m_pBase->m_iItem, -1);
  EXPECT_EQ(g_aPlayers[1].m_anBuilt[UNIT_NUKE_LAUNCHER], 1);
  EXPECT_TRUE(WasNoticePosted(g_iLocalPlayer == 1 ? 118 : 119));

  // Launched at its own position it still flies 5 game hours.
  EXPECT_FLOAT_EQ(GetMissileFlightHours(m_pBase->m_afPosition, m_pBase->m_afPosition), 5.0f);
  // An explosion grows with the game clock even at time scale 0.
  m_pBase->m_nMissileState = MISSILE_EXPLODING;
  m_pBase->m_fFlightProgress = 0;
  FacilityTick(200, 0.0f);
  EXPECT_FLOAT_EQ(m_pBase->m_fFlightProgress, 0.4f);
  EXPECT_EQ(g_nNuclearExplosions, 1);
  // A capture ends it and clears a strike still to land.
  m_pBase->m_nStrikeMark = 1;
  m_pBase->Capture(2);
  EXPECT_EQ(m_pBase->m_nMissileState, MISSILE_NONE);
  EXPECT_EQ(m_pBase->m_nStrikeMark, 0);
}

TEST(NuclearMessages, NukeResultMessage) {
  g_NetMatchId = 0x01020304;
  g_NetLocalSlot = 0;
  cMessage_NoticeNukeResult_HostToClient m;
  m.Build(5, 7, 9);
  ClearWorldNotices();
  EXPECT_EQ(m.Process(), 16u);
  EXPECT_TRUE(WasNoticePosted(121));
  struct {
    const char* what;
    u32 at;
    u8 value;
  } refused[] = {{"other match", 0, 5}, {"other type", 4, 30}, {"attacker 64", 8, 64}, {"victim 70", 10, 70}};
  for (const auto& r : refused) {
    cMessage_NoticeNukeResult_HostToClient d = m;
    d.m_aBytes[r.at] = r.value;
    ClearWorldNotices();
    EXPECT_EQ(d.Process(), 0u) << r.what;
    EXPECT_FALSE(WasNoticePosted(121)) << r.what;
  }
  EXPECT_FALSE(DecodeNukeResultBody(m.m_aBytes + 8, 7, nullptr));
  g_NetMatchId = 0;
}
