#pragma once
// City defence of a computer nation: the nation's cities of this pass with the enemies that can
// reach each and the armies that defend it, the day-by-day estimate of each city's fight, the city
// assignments of armies, and the counter-attacks on enemy infantry inside the nation's territory.
#include "core/types.h"
#include "navigation/ai/ai_attacks.h"
#include "navigation/ai/ai_candidates.h"

class cUnit;

// The city list of the nation being planned for: at most 50 of its cities, built by
// AIAssignCityDefenders and read by the passes after it. Assignment indices on armies are
// positions in this list.
constexpr i32 AI_CITY_LIST_CAPACITY = 50;
constexpr f32 AI_CITY_HOLDS = 999.9f;  // the loss time of a city that holds

// Defence states (also kept per facility slot in g_anAIDefenceState, which the replay copies).
enum : u8 { AI_DEFENCE_NOT_JUDGED = 0, AI_DEFENCE_DEFENDED = 1, AI_DEFENCE_HOPELESS = 2, AI_DEFENCE_FALLING = 3 };

struct cAIListedCity {
  i32 m_iFacility;              // facility slot
  cAICandidateList m_Threats;   // enemies that can reach it, with a token infantry threat
  cAICandidateList m_Defenders; // the nation's armies that come to defend it
  f32 m_fLossTime;              // days until the estimate says it falls; AI_CITY_HOLDS when it holds
  f32 m_fSecureTime;            // when the last estimate saw it safe for good
  u8 m_bLost;
};
extern cAIListedCity g_aAICityList[AI_CITY_LIST_CAPACITY];
extern i32 g_nAICityList;
// The defence state of a listed city (AI_DEFENCE_NOT_JUDGED outside the list).
u8 AICityDefenceState(i32 cityIndex);
// The facility slot of a listed city, -1 outside the list.
i32 AICityFacility(i32 cityIndex);

// The fight for a city day by day: attackers (by alliance bloc) and defenders in order of arrival.
// Attackers count fully up to fullDays and fade to nothing at zeroDays; the nation's bloc's infantry
// counts twice; a token threat (null item) is an infantry of strength 0.1 in a bloc of its own. True
// when the city falls, with the day it falls in lossTime (AI_CITY_HOLDS otherwise); secureTime is
// the arrival of the defender after which no hostile bloc beats the defence any more.
bool SimulateCityDefence(cAICandidateList* threats, cAICandidateList* defenders, f32* lossTime, i32 nation,
                         bool infantryNeeded, f32* secureTime, f32 fullDays, f32 zeroDays);

// Whether the army may take one more city (a list index): false when it holds five or a pair of its
// cities has no route between them. extra is the lateness the new city adds; conflict marks that
// two cities it already holds can no longer both be kept.
bool CheckAssignmentAddition(cUnit* army, i32 cityIndex, bool* conflict, f32* extraDays, i32 iThreadSlot);
// Every assigned city of the army reachable from the point within its deadline (equal passes);
// the strict form wants every travel time below its deadline.
bool AssignmentsReachableFrom(const cUnit* army, u32 point, i32 iThreadSlot);
bool AssignmentsStrictlyReachableFrom(const cUnit* army, u32 point, i32 iThreadSlot);

// A city (facility slot) enemy infantry can reach in less than 11 days, or whose harbours, or those
// of a neighbour city, an enemy transport can reach in that time.
bool IsCityExposed(i32 facility, i32 iThreadSlot);
bool CanEnemyTransportReachCity(i32 facility, f32 days, i32 iThreadSlot);

// Counter-attacks: whether a strategic point lies in a triangle of the nation's cities around its
// nearest city, and the cities from which a force can close in on a target army.
bool IsPointInOwnTerritory(u32 point, i32 nation, i32 iThreadSlot);
void FindStagingCities(i32 cities[AI_STAGING_CITY_LIMIT], i32* count, i32 nation, const cUnit* target, i32 iThreadSlot);
