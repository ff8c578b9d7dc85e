#pragma once
// Attacks of the computer nations on enemy armies: the choice of which optional attack plans a
// nation carries out together.
#include "core/types.h"
#include "navigation/map_graph.h"

// A nation keeps at most this many attack plans in one pass; further targets get none.
constexpr u32 AI_ATTACK_PLAN_CAPACITY = 100;
// Up to this many optional plans every subset is weighed; above it, up to AI_SUBSET_GREEDY_LIMIT,
// plans are added one at a time while the value rises (2^30 subsets would stall the pass); with
// more optional plans than that none is carried out.
constexpr u32 AI_SUBSET_EXHAUSTIVE_LIMIT = 12;
constexpr u32 AI_SUBSET_GREEDY_LIMIT = 30;

// The value of carrying out the optional plans of a mask (bit i: plan i) together with the fixed
// ones: the nation's own weight around the targets minus everyone else's.
using tAISubsetValue = f32 (*)(void* context, u32 mask);

// The mask with the largest value over every mask 0, 1, 2, ... (a strictly larger value replaces);
// count at most AI_SUBSET_GREEDY_LIMIT.
u32 ChooseAttackSubsetExhaustive(u32 count, tAISubsetValue value, void* context);
// From the empty mask, adds the plan that gives the largest value (the lowest index on a tie) while
// that value is strictly above the current one.
u32 ChooseAttackSubsetGreedy(u32 count, tAISubsetValue value, void* context);
// The search by the count of optional plans; 0 (none of them) with more than AI_SUBSET_GREEDY_LIMIT
// or when the pass is aborted.
u32 ChooseAttackSubset(u32 count, tAISubsetValue value, void* context);

// The way round hostile cities: a graph of n nodes (0 the army's point, 1 the target, then the
// land points between them) whose edge weight comes from a callback in route units, unreachable
// (blocked or no route) as ROUTE_COST_UNREACHABLE. Distances are summed in 64 bits, so long chains
// never wrap; an unreachable edge is never relaxed.
using tAIDetourEdge = u32 (*)(void* context, u32 from, u32 to);
constexpr u64 AI_DETOUR_NO_PATH = ~0ull;
constexpr u32 AI_DETOUR_NONE = 0xFFFFFFFFu;
constexpr u32 AI_DETOUR_MAX_NODES = 1024;
// Shortest distances from node 0 (Dijkstra) and each node's predecessor (AI_DETOUR_NONE for node 0
// and unreached nodes; a predecessor changes only on a strictly shorter way). False when n is 0,
// above AI_DETOUR_MAX_NODES or the pass is aborted.
bool FindDetourDistances(u32 n, tAIDetourEdge edge, void* context, u64* distance, u32* predecessor);
// The same by repeated relaxation over all pairs until nothing changes (the plain form; tools and
// tests compare the two).
bool RelaxDetourDistances(u32 n, tAIDetourEdge edge, void* context, u64* distance, u32* predecessor);

// Staging cities of a counter-attack: of candidate cities 0..count-1 with their route units to the
// target, ascending by those units (a stable order on ties), at most 10 are taken, skipping a city c
// when a city t already taken lies on its way: d(c, t) + d(t, target) < 3 d(c, target) / 2. The sums
// are taken in 64 bits, so distances near the unreachable mark never wrap into a false "on the way".
constexpr u32 AI_STAGING_CITY_LIMIT = 10;
using tAICityUnits = u32 (*)(void* context, u32 a, u32 b);
u32 ChooseStagingCities(u32 count, const u32* unitsToTarget, tAICityUnits between, void* context,
                        u32 out[AI_STAGING_CITY_LIMIT]);
