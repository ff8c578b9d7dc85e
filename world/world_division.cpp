/*
 * Deals cities and armies so that each player's total power follows its share.
 * DivideWorldAmongPlayers makes the facilities neutral, shuffles the cities and ties facilities
 * and nearby armies to them, then hands out these groups and after them the loose armies.
 * ChooseNeediestPlayer recomputes power before each hand-out, so owners must be written before it
 * is asked again. Carried infantry comes last, once its transport has an owner.
 */
#include "world/world_division.h"

#include "core/math_random.h"
#include "world/facilities.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/vec3_local.h"
#include "world/world_links.h"

namespace {

constexpr f32 kNearCity = 0.023561945f;  // 150 km
// One above the highest player index, 63, so an undealt army cannot be taken for a player's.
constexpr u8 kUndealt = 64;

i32 NearestCity(cFacility* const* cities, i32 n, const f32 p[3], f32* dist) {
  i32 best = -1;
  f32 bd = 0;
  for (i32 i = 0; i < n; ++i) {
    const f32 d = Dist3(cities[i]->m_afPosition, p);
    if (best < 0 || d < bd) {
      best = i;
      bd = d;
    }
  }
  // With no cities the distance comes back as 0, so callers must test the index first.
  if (dist) *dist = bd;
  return best;
}

// Armies aboard a transport go with it, never on their own.
bool IsAboard(const cUnit* u) { return u->IsCarried(); }

}  // namespace

i32 ChooseNeediestPlayer(i32 count, const f32* shares) {
  f32 power[64];
  ComputeWorldTotalPower(power);
  i32 choice = -1;
  f32 best = 1e14f;
  for (i32 i = 0; i < count && i < 64; ++i) {
    // The negated test skips a NaN share along with zero and negative ones.
    if (!(shares[i] > 0.0f)) continue;
    // Power 300 at share 2 gives 150 and power 100 at share 0.5 gives 200, so the stronger player
    // is still the needier.
    const f32 r = power[i] / shares[i];
    if (r <= best) {
      best = r;
      choice = i;
    }
  }
  return choice;
}

void DivideWorldAmongPlayers(i32 count, const f32* shares) {
  if (count < 1 || count > 64 || !shares) return;
  static cFacility* cities[FACILITY_POOL_COUNT];
  static i32 facilityCity[FACILITY_POOL_COUNT];
  static i32 armyCity[UNIT_POOL_COUNT];
  i32 n = 0;
  for (u32 i = 0; i < FACILITY_POOL_COUNT; ++i) {
    cFacility* f = g_FacilityPool.GetByIndex(i32(i));
    if (!f || f->m_nOwner == OWNER_OUT_OF_PLAY) continue;
    f->m_nOwner = 0;
    if (f->m_nType == FACILITY_CITY) cities[n++] = f;
  }
  for (i32 pass = 0; pass < 20; ++pass)
    for (i32 i = 0; i + 1 < n; ++i) {
      bool swap;
      // One draw decides between moving the larger city ahead and swapping by a second draw, so
      // the order is random but leans towards large cities first.
      if (RandomBool())
        swap = static_cast<cCity*>(cities[i])->m_nPopulation < static_cast<cCity*>(cities[i + 1])->m_nPopulation;
      else
        swap = RandomBool();
      if (swap) {
        cFacility* t = cities[i];
        cities[i] = cities[i + 1];
        cities[i + 1] = t;
      }
    }
  for (u32 i = 0; i < FACILITY_POOL_COUNT; ++i) {
    facilityCity[i] = -1;
    cFacility* f = g_FacilityPool.GetByIndex(i32(i));
    if (!f || f->m_nOwner == OWNER_OUT_OF_PLAY || f->m_nType == FACILITY_CITY || n == 0) continue;
    // A facility whose parent is not among the cities in play keeps -1 and stays neutral.
    if (cFacility* parent = ResolveFacility(f->m_hParent)) {
      for (i32 k = 0; k < n; ++k)
        if (cities[k] == parent) facilityCity[i] = k;
    } else {
      facilityCity[i] = NearestCity(cities, n, f->m_afPosition, nullptr);
    }
  }
  for (u32 i = 0; i < UNIT_POOL_COUNT; ++i) {
    armyCity[i] = -1;
    cUnit* u = g_UnitPool.GetByIndex(i32(i));
    if (!u) continue;
    if (!IsSeaUnitType(u->m_nType) && !IsAboard(u)) {
      f32 d = 0;
      const i32 c = NearestCity(cities, n, u->m_afPosition, &d);
      if (c >= 0 && d < kNearCity) armyCity[i] = c;
    }
    u->m_nOwner = kUndealt;
  }
  for (i32 k = 0; k < n; ++k) {
    // A city no player can take stays neutral, and so does what follows it.
    const i32 pick = ChooseNeediestPlayer(count, shares);
    const u8 p = pick < 0 ? 0 : u8(pick);
    cities[k]->m_nOwner = p;
    for (u32 i = 0; i < FACILITY_POOL_COUNT; ++i)
      if (facilityCity[i] == k) g_FacilityPool.GetByIndex(i32(i))->m_nOwner = p;
    for (u32 i = 0; i < UNIT_POOL_COUNT; ++i)
      if (armyCity[i] == k) g_UnitPool.GetByIndex(i32(i))->m_nOwner = p;
  }
  for (i32 i = 0; i <= g_UnitPool.m_iHighestIndex; ++i) {
    cUnit* u = g_UnitPool.GetByIndex(i);
    if (!u || u->m_nOwner != kUndealt || IsAboard(u)) continue;
    const i32 pick = ChooseNeediestPlayer(count, shares);
    const u8 p = pick < 0 ? 0 : u8(pick);
    u->m_nOwner = p;
    for (i32 j = 0; j <= g_UnitPool.m_iHighestIndex; ++j) {
      cUnit* v = g_UnitPool.GetByIndex(j);
      // Distance is measured from u alone, so groups do not chain: with armies at 0, 100 and 200
      // km, dealing the first takes the second but not the third.
      if (v && v->m_nOwner == kUndealt && !IsAboard(v) && Dist3(v->m_afPosition, u->m_afPosition) < kNearCity)
        v->m_nOwner = p;
    }
  }
  FOR_EACH_LIVE_UNIT(u) {
    if (!IsAboard(u)) continue;
    // The cast holds because IsCarried is true for infantry alone.
    const cUnit* carrier = ResolveUnit(static_cast<const cInfantry*>(u)->m_hCarrier);
    u->m_nOwner = carrier ? carrier->m_nOwner : 0;
  }
}
