#pragma once
// Fixed-capacity pools of generational slots. Armies and facilities are named by a PoolHandle
// (slot index in bits 0-11, the slot's generation in bits 12-31); tasks by a plain slot index.
#include <cstddef>
#include <new>

#include "core/types.h"

typedef u32 PoolHandle;

constexpr u32 POOL_INDEX_MASK = 0xFFF;
constexpr u32 POOL_GENERATION_SHIFT = 12;
constexpr u32 POOL_GENERATION_MASK = 0xFFFFF;
constexpr u32 POOL_SLOT_IN_USE = 1;

inline u32 HandleIndex(PoolHandle h) { return h & POOL_INDEX_MASK; }
inline u32 HandleGeneration(PoolHandle h) { return h >> POOL_GENERATION_SHIFT; }
inline PoolHandle MakeHandle(u32 index, u32 generation) {
  return (index & POOL_INDEX_MASK) | ((generation & POOL_GENERATION_MASK) << POOL_GENERATION_SHIFT);
}
inline u32 SlotWordGeneration(u32 word) { return (word >> 1) & POOL_GENERATION_MASK; }

// The pool owns N slots of S bytes each; element classes are built into the slots in place. The
// slot words, live count and highest index follow the layout the save game stores.
template <class T, u32 N, u32 S>
class cHandlePool {
 public:
  static constexpr u32 kCapacity = N;
  static constexpr u32 kSlotBytes = S;
  static constexpr u32 kBlockBytes = N * S + N * 4 + 12;

  // Slot memory of the lowest free slot, or null when the pool is full.
  void* Allocate() {
    if (m_nLiveCount >= N) return nullptr;
    u32 i = 0;
    // Past the runs of slots in use eight words at a time.
    for (; i + 8 <= N; i += 8) {
      const u32* w = &m_anSlotWords[i];
      if (!(w[0] & w[1] & w[2] & w[3] & w[4] & w[5] & w[6] & w[7] & POOL_SLOT_IN_USE)) break;
    }
    for (; i < N; ++i) {
      u32 w = m_anSlotWords[i];
      if (w & POOL_SLOT_IN_USE) continue;
      u32 gen = (SlotWordGeneration(w) + 1) & POOL_GENERATION_MASK;
      if (gen == 0) gen = 1;  // generation 0 would let handle 0 resolve
      m_anSlotWords[i] = (gen << 1) | POOL_SLOT_IN_USE;
      ++m_nLiveCount;
      if (i32(i) > m_iHighestIndex) m_iHighestIndex = i32(i);
      return SlotMemory(i);
    }
    return nullptr;
  }

  // Slot memory of the handle's slot with the handle's generation; null for a slot outside the
  // pool, generation 0 or a slot in use (the handle may come from a file or a peer).
  void* AllocateAtHandle(PoolHandle h) {
    u32 i = HandleIndex(h);
    u32 gen = HandleGeneration(h);
    if (i >= N || gen == 0 || (m_anSlotWords[i] & POOL_SLOT_IN_USE)) return nullptr;
    m_anSlotWords[i] = (gen << 1) | POOL_SLOT_IN_USE;
    ++m_nLiveCount;
    if (i32(i) > m_iHighestIndex) m_iHighestIndex = i32(i);
    return SlotMemory(i);
  }

  // Gives a slot back; a slot not in use (or memory outside the pool) is left alone.
  void Free(const void* p) {
    i32 i = IndexOfMemory(p);
    if (i < 0 || !(m_anSlotWords[i] & POOL_SLOT_IN_USE)) return;
    m_anSlotWords[i] &= ~POOL_SLOT_IN_USE;
    --m_nLiveCount;
  }

  // Zeroes the slot words and counters without running destructors.
  void ClearSlotWords() {
    for (u32 i = 0; i < N; ++i) m_anSlotWords[i] = 0;
    m_nLiveCount = 0;
    m_iHighestIndex = 0;
    m_nSpare = 0;
  }

  T* GetByIndex(i32 index) const {
    if (index < 0 || u32(index) >= N || !(m_anSlotWords[index] & POOL_SLOT_IN_USE)) return nullptr;
    return static_cast<T*>(SlotMemory(u32(index)));
  }

  T* GetByHandle(PoolHandle h) const {
    u32 i = HandleIndex(h);
    if (i >= N || HandleGeneration(h) == 0) return nullptr;
    u32 w = m_anSlotWords[i];
    if (!(w & POOL_SLOT_IN_USE) || SlotWordGeneration(w) != HandleGeneration(h)) return nullptr;
    return static_cast<T*>(SlotMemory(i));
  }

  PoolHandle GetHandle(const void* p) const {
    i32 i = IndexOfMemory(p);
    if (i < 0) return 0;
    return MakeHandle(u32(i), SlotWordGeneration(m_anSlotWords[i]));
  }

  // Slot index of an element, -1 for null or memory outside the pool.
  i32 IndexOfMemory(const void* p) const {
    if (p == nullptr) return -1;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    if (b < m_abStorage || b >= m_abStorage + sizeof(m_abStorage)) return -1;
    return i32(u32(b - m_abStorage) / S);
  }

  // After the slot words were read from outside: the live count and highest index follow them.
  void RecountFromSlotWords() {
    m_nLiveCount = 0;
    m_iHighestIndex = 0;
    for (u32 i = 0; i < N; ++i) {
      m_anSlotWords[i] &= (POOL_GENERATION_MASK << 1) | POOL_SLOT_IN_USE;
      if (m_anSlotWords[i] & POOL_SLOT_IN_USE) {
        ++m_nLiveCount;
        m_iHighestIndex = i32(i);
      }
    }
    m_nSpare = 0;
  }

  bool IsInUse(u32 i) const { return i < N && (m_anSlotWords[i] & POOL_SLOT_IN_USE); }
  void* SlotMemory(u32 i) const { return const_cast<unsigned char*>(m_abStorage + size_t(i) * S); }

  u32 m_anSlotWords[N] = {};
  u32 m_nLiveCount = 0;
  i32 m_iHighestIndex = 0;
  u32 m_nSpare = 0;

 private:
  alignas(16) unsigned char m_abStorage[size_t(N) * S];
};

constexpr u32 UNIT_POOL_COUNT = 2000;
constexpr u32 UNIT_SLOT_BYTES = 264;
constexpr u32 TASK_POOL_COUNT = 3000;
constexpr u32 TASK_SLOT_BYTES = 412;
constexpr u32 FACILITY_POOL_COUNT = 600;
constexpr u32 FACILITY_SLOT_BYTES = 180;

// In-memory slots are sized for the largest class; the 264/412/180-byte figures are the
// documented record sizes the save codecs write.
constexpr u32 UNIT_MEMORY_SLOT_BYTES = 384;
constexpr u32 TASK_MEMORY_SLOT_BYTES = 448;
constexpr u32 FACILITY_MEMORY_SLOT_BYTES = 256;

class cUnit;
class cTask;
class cFacility;

class cUnitPool : public cHandlePool<cUnit, UNIT_POOL_COUNT, UNIT_MEMORY_SLOT_BYTES> {
 public:
  void Clear();  // destroys every army in use, then zeroes the slot words
};
class cTaskPool : public cHandlePool<cTask, TASK_POOL_COUNT, TASK_MEMORY_SLOT_BYTES> {
 public:
  void Clear() { ClearSlotWords(); }  // no destructors: the armies owning tasks are gone
  u16 GetIndex(const cTask* t) const {
    i32 i = IndexOfMemory(t);
    return i < 0 ? u16(65535) : u16(i);
  }
};
class cFacilityPool : public cHandlePool<cFacility, FACILITY_POOL_COUNT, FACILITY_MEMORY_SLOT_BYTES> {
 public:
  void Clear();
};

extern cUnitPool g_UnitPool;
extern cTaskPool g_TaskPool;
extern cFacilityPool g_FacilityPool;

void ClearTaskPool();
void ClearUnitPoolAtLevelEnd();
void ClearUnitPoolAtShutdown();
