#pragma once
// The air base network of a pass: per nation its airbases and carriers, linked when an aircraft can
// hop between them, labelled by connected component and weighed by the aircraft in each; and the
// nation passes that use it (air cover for distant battles, missions, escorts, bringing planes home).
#include "core/types.h"
#include "world/pools.h"

class cUnit;

// Every airbase of the facility pool and every carrier of the army pool fits.
constexpr u32 AI_AIR_BASE_CAPACITY = FACILITY_POOL_COUNT + UNIT_POOL_COUNT;
// Fighter and bomber components share one counter from 1; 0 is none.
constexpr u32 AI_AIR_COMPONENT_CAPACITY = 2 * AI_AIR_BASE_CAPACITY + 1;

struct cAIAirBase {
  f32 m_afPos[3];
  i32 m_iSlot;        // facility slot of an airbase, army slot of a carrier
  u16 m_nFighterLabel;
  u16 m_nBomberLabel;  // 0 for carriers: no bomber lands on one
  u8 m_bCarrier;
};

struct cAIAirNetwork {
  cAIAirBase m_aBases[AI_AIR_BASE_CAPACITY];
  u32 m_nBases;
  u32 m_anFirst[64];
  u32 m_anAirbases[64];
  u32 m_anCarriers[64];
  u32 m_nLabels;  // labels given this pass
  f32 m_afStrength[AI_AIR_COMPONENT_CAPACITY];
};
extern cAIAirNetwork g_AIAirNetwork;
// The air component of each snapshot army slot (fighters and bombers; 0 none).
extern u16 g_anAIAirComponent[UNIT_POOL_COUNT];

struct cAICoverPoint {
  f32 m_afPos[3];
  f32 m_fNeed;
  i32 m_iBattle;
};
constexpr u32 AI_COVER_POINT_CAPACITY = 8;
extern cAICoverPoint g_aAICoverPoints[AI_COVER_POINT_CAPACITY];
extern u32 g_nAICoverPoints;

// The component of the nation's nearest base for the type (8 fighters: airbases and carriers; 9
// bombers: airbases), strictly within the type's air range when asked; 0 when none.
u16 NearestBaseComponent(i32 nation, const f32 position[3], i32 armyType, bool withinRange);
bool HasAirBaseInRange(i32 nation, const f32 position[3], i32 armyType);

void AIFindBattlesBeyondAirbaseRange(i32 iThreadSlot, i32 nation);
void AIPlanAirMissions(i32 iThreadSlot, i32 nation);
void AIRebaseIdlePlanes(i32 iThreadSlot, i32 nation);
bool FindSafeBaseForPlane(i32 iThreadSlot, const cUnit* plane, f32 out[3]);

// The slots of the nation's live aircraft in slot order, as the network of the pass listed them
// (none before it is built).
const u16* AIPlanesOf(i32 nation, i32* count);

// The nation's aircraft that can reach the position: its fighters of the component of its nearest
// fighter base within fighter range, and its bombers of that of its nearest airbase within bomber
// range; armies in a battle count with the factor.
f32 AirStrengthNear(const f32 position[3], i32 nation, f32 inBattleFactor, i32 iThreadSlot);
