#pragma once
// The computer players' decisions: the order buffer (one record per order, an army handle and the
// bytes of the task it is to receive) and the six side queues, written on the computer-player
// thread during a pass and replayed by the main thread; the order issuers and the small queries
// the planning passes share.
#include "core/types.h"
#include "world/pools.h"
#include "world/units.h"

class cUnit;
class cFacility;

constexpr u32 AI_ORDER_BUFFER_BYTES = 100000;
constexpr u32 AI_BUILD_CAPACITY = 30;
constexpr u32 AI_TRANSFER_CAPACITY = 20;
constexpr u32 AI_MERGE_CAPACITY = 64;
constexpr u32 AI_MONEY_CAPACITY = 10;
constexpr u32 AI_SURRENDER_CAPACITY = 10;
constexpr u32 AI_NUCLEAR_CAPACITY = 10;

struct cAIBuild { u32 m_nType; u32 m_nPlayer; PoolHandle m_hFacility; };
struct cAIUnitTransfer { PoolHandle m_hArmy; u32 m_nFrom; u32 m_nTo; };
struct cAIMerge { PoolHandle m_hReceiver; PoolHandle m_hDonor; };
struct cAIMoneyTransfer { i32 m_nAmount; u32 m_nFrom; u32 m_nTo; };
struct cAINuclearLaunch { u32 m_nNation; PoolHandle m_hBase; f32 m_afTarget[3]; };

enum : u32 {
  AI_QUEUE_BUILDS = 0, AI_QUEUE_TRANSFERS, AI_QUEUE_MERGES, AI_QUEUE_MONEY, AI_QUEUE_SURRENDERS, AI_QUEUE_NUCLEAR,
  AI_QUEUE_COUNT,
};

struct cAIOrderQueues {
  cAIBuild m_aBuilds[AI_BUILD_CAPACITY];
  cAIUnitTransfer m_aTransfers[AI_TRANSFER_CAPACITY];
  cAIMerge m_aMerges[AI_MERGE_CAPACITY];
  cAIMoneyTransfer m_aMoney[AI_MONEY_CAPACITY];
  u32 m_anSurrenders[AI_SURRENDER_CAPACITY];
  cAINuclearLaunch m_aNuclear[AI_NUCLEAR_CAPACITY];
  u32 m_anCount[AI_QUEUE_COUNT];
};

// Counters of the running level (the simulator and the benchmark report them per day).
struct cAIOrderStats {
  u32 m_nRecords;                  // records committed
  u32 m_nRecordDrops;              // records refused because the buffer was full
  u32 m_anQueued[AI_QUEUE_COUNT];  // queue entries accepted
  u32 m_anQueueDrops[AI_QUEUE_COUNT];
  u32 m_nPeakBytes;                // largest buffer of a pass
  u32 m_anRecordsByPlayer[64];
};

extern u8 g_abAIOrderBuffer[AI_ORDER_BUFFER_BYTES];
extern u32 g_nAIOrderBytes;
extern cAIOrderQueues g_AIOrderQueues;
extern cAIOrderStats g_AIOrderStats;      // the pass's (computer-player thread)
extern cAIOrderStats g_AIOrderStatsSeen;  // taken over by the main thread when a pass is seen done

// Empties the buffer and the six queues (first world pass; also when a pass is stopped).
void ResetAIOrderQueues();
void ResetAIOrderStats();

// Where the image of an order for a snapshot army goes, or null when the record would not fit:
// then nothing is written and an earlier record of the army stands. Otherwise the army's earlier
// record of this pass is voided.
u8* BeginAIOrder(cUnit* army, u32 imageBytes, i32 iThreadSlot);
void CommitAIOrder(u32 imageBytes);

bool QueueAIBuild(i32 player, PoolHandle facility, i32 armyType);
bool QueueAIUnitTransfer(PoolHandle army, i32 from, i32 to);
bool QueueAIMerge(PoolHandle receiver, PoolHandle donor);
bool QueueAIMoneyTransfer(i32 amount, i32 from, i32 to);
bool QueueAISurrender(i32 player);
bool QueueAINuclearLaunch(i32 nation, PoolHandle base, const f32 target[3]);

// --- Issuers: each writes one record (true) or nothing (false), and marks the army ordered -------
// Any task built by its constructor and setters (group orders use it).
bool AIOrderTask(cUnit* army, const class cTask& task, i32 iThreadSlot);
bool AIOrderWait(cUnit* army, i32 iThreadSlot);
bool AIOrderMoveTo(cUnit* army, const f32 destination[3], f32 budget, i32 iThreadSlot);
// FindRoute without a length limit, remembered for the computer players' slot: the same two ends
// and medium searched again take the route found before (bit for bit what a new search finds: it
// depends on nothing else but the map). Other slots search every time.
bool AIFindRoute(const f32 start[3], const f32 destination[3], struct cRoute* out, bool sea, i32 iThreadSlot);
// Level start (and any change of map): nothing remembered.
void ResetAIRouteMemory();
struct cAIRouteMemoryCounters {
  u32 m_nSearches;  // routes searched
  u32 m_nHits;      // routes taken from memory
};
const cAIRouteMemoryCounters& GetAIRouteMemoryCounters();
bool AIOrderFlyTo(cUnit* army, const f32 destination[3], i32 iThreadSlot);
bool AIOrderGoTo(cUnit* army, const f32 destination[3], f32 budget, i32 iThreadSlot);
// A snapshot army whose march already heads for the destination (its route ends within a chord of
// 1e-6, the last bits a point's position may differ by) keeps it: the replay would give it the same
// way again. It is marked ordered and true is returned; no route is searched, no record written.
bool AIKeepMarchTo(cUnit* army, const f32 destination[3]);
bool AIOrderAttack(cUnit* army, cUnit* target, f32 standOff, f32 extra, i32 iThreadSlot);
bool AIOrderRepair(cUnit* army, PoolHandle facility, i32 iThreadSlot);
bool AIOrderRepairAt(cUnit* army, i32 facilitySlot, i32 iThreadSlot);
bool AIOrderFollow(cUnit* army, cUnit* target, i32 iThreadSlot);
bool AIOrderFollowClosely(cUnit* army, cUnit* target, i32 iThreadSlot);
// Both records or neither.
bool AIOrderPickup(cUnit* infantry, cUnit* transport, i32 iThreadSlot);
bool AIOrderDropOff(cUnit* transport, const f32 destination[3], f32 distance, i32 iThreadSlot);

// --- Queries of the passes (snapshot armies, facility copies, snapshot relations) ---------------
bool AIIsNonAllied(i32 a, i32 b);
bool AIIsNonAlliedArmyNear(const f32 position[3], f32 distance, i32 player);
bool AIIsNonAlliedCityNear(const f32 position[3], f32 distance, i32 player);
bool AICanAttackFacility(i32 player, i32 facilitySlot);
f32 AITotalArmyValue(i32 player);
i32 AITotalCityPopulation(i32 player);
bool AIIsOwnFacilityNearPoint(i32 player, const f32 position[3]);
// The fewest days at the speed (km/h) from a point to any strategic point of the player's cities (its
// own and its harbours'); 99999.9 when none is reachable.
f32 AIDaysToNearestOwnCity(u32 point, f32 speedKmh, i32 player, i32 iThreadSlot);
// The strength of the player's live infantry and armor that reach the point in less than the days.
f32 AIStrengthWithinDays(u32 point, i32 player, f32 days, i32 iThreadSlot);
// The nearest of the player's cities' strategic points (the city's and its harbours') and its
// shipyards' sea points from a point, by the distance tables; false when none is reachable.
bool AIFindNearestOwnBasePoint(u32 point, i32 player, u32* outPoint, f32* outKm, i32 iThreadSlot);
// Live: the army strength counts (strength above 0). Inline: every pass asks it of every army.
inline bool AIIsLive(const cUnit* army) { return army && army->m_fStrength > 0.0f; }
