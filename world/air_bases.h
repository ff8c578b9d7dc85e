#pragma once
// Where aircraft can land: per player, its airstrips and carriers, rebuilt every tick. Flights are
// planned as hops between the bases of a player's allies no further apart than twice the range; an
// aircraft beyond range of every base turns back or is lost; fighters fighting beyond reach of the
// airstrips are supported only as far as nearby carriers carry them.
#include "core/types.h"
#include "world/pools.h"

constexpr u32 AIR_BASE_AIRSTRIP_CAPACITY = 300;
constexpr u32 AIR_BASE_CARRIER_CAPACITY = 200;
constexpr u32 AIR_BASE_LINK_CAPACITY = 32;
constexpr f32 AIR_BASE_NOTHING_FOUND = 9999.9f;

struct cAirBaseLists {
  f32 m_aafCarriers[AIR_BASE_CARRIER_CAPACITY][3];
  PoolHandle m_ahCarriers[AIR_BASE_CARRIER_CAPACITY];
  f32 m_aafAirstrips[AIR_BASE_AIRSTRIP_CAPACITY][3];
  u16 m_anFirstCarrier[64];
  u16 m_anCarrierCount[64];
  u16 m_anFirstAirstrip[64];
  u16 m_anAirstripCount[64];
  u32 m_nCarriers;
  u32 m_nAirstrips;
};

extern cAirBaseLists g_AirBaseLists;

class cUnit;
struct cFlightPath;

// The tick's lists, then the fighter support they allow.
void BuildAirBaseLists();
// Whether player p lends its bases to player q: p is of any kind but none and counts q as allied or
// itself. Nations the operations hold out of play until a script wakes them keep their bases, so
// their aircraft survive the wait.
bool ServesAsAirBaseOwner(i32 p, i32 q);
// Nearest airstrip (and, unless bomber, carrier) of the player's base owners; the distance stays
// 9999.9 when there is none. True when it lies within range.
bool FindNearestAirBase(i32 player, const f32 position[3], bool bomber, f32 basePosition[3], f32* distance,
                        PoolHandle* carrier, f32 range);
// A chain of hops from the start to the target (which may be pulled onto the last base's range).
// False when no chain exists or it would need more than 32 waypoints.
bool PlanFlightPath(i32 player, const f32 start[3], f32 target[3], cFlightPath* out, bool bomber, bool direct,
                    i32 iThreadSlot);
// The player's aircraft that can fly to the target: idle ones and those in battles.
void FindPlanesAbleToReach(cUnit** idle, i32* idleCount, cUnit** inBattle, i32* inBattleCount, const f32 target[3],
                           i32 player, i32 iThreadSlot);
// Sends an aircraft to its nearest base, or km kilometres toward it when the base is further.
void SendAircraftToNearestBase(cUnit* aircraft, i32 km, i32 iThreadSlot);
// The planner's links of one base of the player's graph (tools and tests).
u32 GetAirBaseLinkCount(i32 player, bool bomber, u32 base, i32 iThreadSlot);
// Level start: the lists and the planner's caches emptied.
void ResetAirBases();
