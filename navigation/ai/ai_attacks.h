#pragma once
// Attacks of the computer nations on enemy armies: the choice of which optional attack plans a
// nation carries out together.
#include "core/types.h"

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
