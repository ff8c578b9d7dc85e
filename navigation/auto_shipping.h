#pragma once
// Automatic shipping of infantry. While the player aims an order, the controls publish a request
// every frame; the computer-player pass answers walk or ship from the distance tables; a confirmed
// request joins the live shipping group, which the frame tick keeps pairing transports with infantry
// until it runs out of either.
#include <cstdio>

#include "core/types.h"
#include "world/pools.h"

constexpr u32 SHIPPING_LIST_CAPACITY = 64;
constexpr u32 SHIPPING_GROUP_BYTES = 536;
constexpr u32 SHIPPING_DESTINATION_POINT_ID = 0x3000000;

enum : u32 { SHIPPING_IDLE = 0, SHIPPING_REQUESTED = 1, SHIPPING_WALK = 2, SHIPPING_SHIP = 3 };
enum : u8 { SHIPPING_GROUP_ACTIVE = 0x1, SHIPPING_GROUP_CHANGED = 0x2 };
// Hint bits the player controls read.
enum : u8 { SHIPPING_HINT_SHIP = 0x1, SHIPPING_HINT_NO_TRANSPORT = 0x2, SHIPPING_HINT_TOUCHED = 0x4 };

class cUnit;

struct cShippingRequest {
  PoolHandle m_ahInfantry[SHIPPING_LIST_CAPACITY];
  PoolHandle m_ahTransports[SHIPPING_LIST_CAPACITY];
  f32 m_afDestination[3];
  u32 m_nFlags;
  u32 m_nState;
  // Rises when the armies or the destination change (not on every frame the order is aimed): a
  // verdict is written back only for the request it was judged for.
  u32 m_nSequence;
};

struct cShippingGroup {
  PoolHandle m_ahInfantry[SHIPPING_LIST_CAPACITY];    // each list ends at the first 0
  PoolHandle m_ahTransports[SHIPPING_LIST_CAPACITY];
  f32 m_afDestination[3];
  u32 m_anWords[2];
  u8 m_nFlags;

  void Clear();
  void Merge(const cShippingRequest& request);
  void RemoveInfantry(PoolHandle h);
  void RemoveTransport(PoolHandle h);
  void RemoveUnit(PoolHandle h);
  // The live armies of both lists, from the snapshot on the computer-player slot.
  void ResolveUnits(cUnit** infantry, i32* nInfantry, cUnit** transports, i32* nTransports, i32 iThreadSlot) const;
  void AssignTransports(i32 iThreadSlot);
};

extern cShippingGroup g_ShippingGroup;
// Guarded by g_hShippingMutex (core/worker_threads.h): the main thread and the computer-player pass.
extern cShippingRequest g_ShippingRequest;
extern cShippingRequest g_PendingShippingRequest;
extern u8 g_bShippingHint;
extern u32 g_nManualInfantryLoads;  // infantry the player loaded by hand (the player controls count them)
extern u32 g_nShippingReplans;  // assignments that re-paired the group (diagnostics, benchmarks)

void ResetAutoShipping();
void UpdateAutoShipping(i32 iThreadSlot);
void DrawShippingRoutes();
void ExpireShippingHint();
// Each frame while the player aims an order; clear empties the request. True when the pass said ship.
bool RequestAutoShipping(const f32 destination[3], i32* transportCount, bool clear, u8* hint);
// The player confirmed the order at the destination: the pending request joins the group.
void ApplyShippingRequest(const f32 destination[3], i32 iThreadSlot);

// Steps of the computer-player pass (slot 1), run under the mutex.
void QueueShippingDestination(i32 iThreadSlot);
void EvaluateShippingRequest(i32 iThreadSlot);

// Hooks of the transport tasks and the armies.
void MarkShippingGroupDirty(cUnit* unit);
void OnShippedInfantryDroppedOff(cUnit* unit);
void LeaveShippingGroup(cUnit* unit);
void RemoveUnitsFromShippingGroup(cUnit* const units[], i32 count);

// The 536-byte save block. Load refuses a short block; the lists end at the first 0, a destination
// that is not finite is refused, and the armies' membership is recomputed from the lists.
void EncodeShippingGroup(const cShippingGroup& g, u8 out[SHIPPING_GROUP_BYTES]);
bool DecodeShippingGroup(const u8* bytes, u32 size, cShippingGroup* out);
void SaveShippingGroup(FILE* file);
bool LoadShippingGroup(FILE* file);
// Every live army's membership follows the group's lists.
void RecomputeShippingMembership();
