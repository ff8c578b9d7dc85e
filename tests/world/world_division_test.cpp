// Dealing the world out among an operation's nations.
#include "campaign/statistics.h"
#include "core/math_random.h"
#include "tests/world/world_fixture.h"
#include "world/world_division.h"

// Six computer players with equal funds and no income, so no player starts ahead of another. Each
// facility takes the next slot number, which keeps handles apart within a test.
class DivisionTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    for (i32 p = 1; p <= 6; ++p) {
      g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
      g_aPlayers[p].m_fFunds = 1000;
      g_aPlayers[p].m_fYearlyIncome = 0;
    }
    m_nSlot = 0;
  }
  cCity* City(f32 x, f32 y, i32 population) {
    // Starts with owner 3, as the armies here do, so the deal has to overwrite an earlier owner.
    auto* c = static_cast<cCity*>(Facility(FACILITY_CITY, m_nSlot++, 3, x, y));
    c->m_nPopulation = population;
    return c;
  }
  cFacility* Dependent(u8 type, f32 x, f32 y, cFacility* parent) {
    cFacility* f = Facility(type, m_nSlot++, 3, x, y);
    // Handle 0 stands for no parent, which sends the facility to the nearest city in play.
    f->m_hParent = parent ? g_FacilityPool.GetHandle(parent) : 0;
    return f;
  }
  // Indexed by player. Entry 0 is the neutral owner, whose share of 0 keeps it out of the deal.
  const f32 m_afShares[7] = {0, 1, 1, 1, 1, 1, 1};
  u32 m_nSlot;
};

TEST_F(DivisionTest, WhatFollowsACity) {
  cCity* a = City(0, 0, 5000);
  // The airbase at 2500 km is only 500 km from this city and 2500 km from the first, yet follows
  // the first: cities out of play are passed over in the search for the nearest.
  cCity* out = City(3000, 0, 5000);
  out->m_nOwner = OWNER_OUT_OF_PLAY;
  // Each row sets either f or u and leaves the other null. The facilities and armies are created
  // while the array is built, so all of them stand before the deal.
  struct {
    const char* what;
    cFacility* f;
    cUnit* u;
    bool withCity;
  } cases[] = {
      {"barracks of the city", Dependent(FACILITY_BARRACKS, 50, 0, a), nullptr, true},
      {"no parent: the nearest city however far", Dependent(FACILITY_AIRBASE, 2500, 0, nullptr), nullptr, true},
      {"parent out of play: stays neutral", Dependent(FACILITY_SHIPYARD, 10, 0, out), nullptr, false},
      {"infantry 149 km away", nullptr, Army(UNIT_INFANTRY, 3, 149, 0), true},
      {"armor 151 km away", nullptr, Army(UNIT_CAVALRY, 3, 151, 0), false},
      {"a ship 10 km away", nullptr, Army(UNIT_FRIGATE, 3, 10, 0), false},
  };
  // Something to deal the leftovers to a different player than the city's.
  DivideWorldAmongPlayers(7, m_afShares);
  EXPECT_EQ(a->m_nOwner, 6);  // equal shares and funds: the highest-numbered player
  EXPECT_EQ(out->m_nOwner, OWNER_OUT_OF_PLAY);
  for (const auto& c : cases) {
    const u8 owner = c.f ? c.f->m_nOwner : c.u->m_nOwner;
    if (c.withCity) EXPECT_EQ(owner, a->m_nOwner) << c.what;
    else EXPECT_NE(owner, a->m_nOwner) << c.what;
    EXPECT_NE(owner, 64) << c.what;
  }
  // Stricter than the loop, which only asks for an owner other than the city's: this shipyard must
  // be neutral.
  EXPECT_EQ(cases[2].f->m_nOwner, 0);
}

TEST_F(DivisionTest, LeftoversCarriedArmiesAndNoTaker) {
  // No city in play: every army is dealt with the strays within 150 km of it.
  cUnit* first = Army(UNIT_FRIGATE, 3, 0, 0);
  cUnit* near = Army(UNIT_INFANTRY, 3, 100, 0);
  // Distance counts from the army being dealt, 200 km here; the 100 km to its neighbour does not
  // pull it into the same group.
  cUnit* chained = Army(UNIT_INFANTRY, 3, 200, 0);  // near the second, not the first
  cUnit* tr = Army(UNIT_TRANSPORT, 3, 5000, 0);
  cUnit* rider = Army(UNIT_INFANTRY, 3, 5000, 0);
  static_cast<cTransport*>(tr)->m_hCargo = GetUnitHandle(rider);
  static_cast<cInfantry*>(rider)->m_hCarrier = GetUnitHandle(tr);
  DivideWorldAmongPlayers(7, m_afShares);
  EXPECT_EQ(near->m_nOwner, first->m_nOwner);
  EXPECT_NE(chained->m_nOwner, first->m_nOwner);
  EXPECT_EQ(rider->m_nOwner, tr->m_nOwner);
  // Shares that nobody can take leave everything neutral, with no army left undealt.
  cCity* c = City(0, 0, 100);
  const f32 none[3] = {0, 0, 0};
  // The armies still hold owners from the first deal, so the zeros below show that old ownership
  // is cleared even when nobody can take anything.
  DivideWorldAmongPlayers(3, none);
  EXPECT_EQ(c->m_nOwner, 0);
  FOR_EACH_LIVE_UNIT(u) { EXPECT_EQ(u->m_nOwner, 0); }
  // Counts outside 1-64 deal nothing.
  c->m_nOwner = 5;
  DivideWorldAmongPlayers(0, m_afShares);
  // The share array has only 7 entries, so the count has to be refused before any share is read.
  DivideWorldAmongPlayers(65, m_afShares);
  EXPECT_EQ(c->m_nOwner, 5);
}

TEST_F(DivisionTest, OneDealPerSeedRoughlyEven) {
  std::vector<cCity*> cities;
  // A grid of 10 columns and 6 rows, 400 km apart, with populations from 2500 to 20200. City 23,
  // for example, lies at (1200, 800) with 9400 people.
  for (i32 i = 0; i < 60; ++i) cities.push_back(City(f32(i % 10) * 400, f32(i / 10) * 400, 2500 + 300 * i));
  auto deal = [&](i32 seed) {
    SeedRandom(seed);
    // Funds go back to the same level so that only the seed differs between deals. Owners stay as
    // the previous deal left them, and the equal result for seed 7 shows that they have no
    // influence.
    for (i32 p = 1; p <= 6; ++p) g_aPlayers[p].m_fFunds = 1000;
    DivideWorldAmongPlayers(7, m_afShares);
    std::vector<u8> owners;
    for (cCity* c : cities) owners.push_back(c->m_nOwner);
    return owners;
  };
  const std::vector<u8> first = deal(7);
  EXPECT_EQ(deal(7), first);
  bool differs = false;
  // One differing deal out of four seeds is enough, since a single seed could match by chance.
  for (i32 s = 8; s < 12; ++s) differs |= deal(s) != first;
  EXPECT_TRUE(differs);
  // The loop left the world as seed 11 dealt it, so seed 7 is dealt again before the powers are
  // measured.
  deal(7);
  f32 power[64];
  // Outputs that are not wanted may be passed as null.
  ComputePlayerStats(nullptr, nullptr, nullptr, nullptr, power, nullptr);
  f32 lo = 1e30f, hi = 0;
  for (i32 p = 1; p <= 6; ++p) {
    lo = power[p] < lo ? power[p] : lo;
    hi = power[p] > hi ? power[p] : hi;
  }
  EXPECT_EQ(power[0], g_aPlayers[0].m_fFunds);  // the neutral owner with share 0 gets nothing
  // The strongest player must stay less than a quarter above the weakest: with a low of 8000, the
  // high must be under 10000.
  EXPECT_LT(hi, 1.25f * lo);
}

TEST_F(WorldTest, PlayerStatsFromTheWorld) {
  g_aPlayers[2].m_nKind = PLAYER_COMPUTER;
  g_aPlayers[2].m_fFunds = 500;
  g_aPlayers[2].m_fYearlyIncome = 100.7f;
  cUnit* inf = Army(UNIT_INFANTRY, 2, 0, 0);
  inf->m_fStrength = 0.5f;
  auto* city = static_cast<cCity*>(Facility(FACILITY_CITY, 0, 2, 0, 0));
  city->m_nPopulation = 3000;
  auto* blocked = static_cast<cCity*>(Facility(FACILITY_CITY, 1, 2, 10, 0));
  blocked->m_nPopulation = 3001;
  // Blocked for its own owner, the city yields no income but still counts as a city and a
  // facility, and adds a quarter of its population to the power.
  blocked->m_iIncomeBlockedOwner = 2;
  auto* nuke = static_cast<cNuclearBase*>(Facility(FACILITY_NUCLEAR_BASE, 2, 2, 20, 0));
  nuke->m_nMissileState = 2;
  nuke->StartProduction(UNIT_CAVALRY);
  // Left out of the count: the 3 facilities of player 2 are the two cities and the nuclear base.
  Facility(FACILITY_AIRBASE, 3, OWNER_OUT_OF_PLAY, 0, 0);
  f32 value[64], power[64], cash[64];
  i32 income[64], fac[64], cit[64];
  ComputePlayerStats(value, income, fac, cit, power, cash);
  EXPECT_FLOAT_EQ(value[2], 500.0f);
  // The yearly income of 100.7 is cut to 100, and only the unblocked city adds its 3000.
  EXPECT_EQ(income[2], 100 + 3000);
  EXPECT_EQ(fac[2], 3);
  EXPECT_EQ(cit[2], 2);
  // The division is in integers, so 3001 / 4 gives 750 and the sum is 11950.
  EXPECT_FLOAT_EQ(power[2], 500 + 3000 + 3001 / 4 + 1200 + 6000 + 500);
  EXPECT_FLOAT_EQ(cash[2], 500.0f);
}
