#pragma once
// Places on the globe (unit vectors, each with the owner run it belongs to) sorted into slabs of
// the z coordinate, for the question whether a place of some owners lies within a chord of a point:
// the chord is never below the difference in z, so only the slabs within the chord of the point's
// own z can hold one (those looked at reach a hundredth further).
#include <cstring>

#include "core/types.h"
#include "core/vec3.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_snapshot.h"

constexpr i32 AI_HEIGHT_SLABS = 64;

template <u32 Capacity> struct cAIHeightSlabs {
  static_assert(Capacity < 65536, "the slabs count their places in 16 bits");
  u32 m_nStamp = 0;                            // the nations' pass stamp they were made for
  f32 m_fWidth = 2.0f / f32(AI_HEIGHT_SLABS);  // of a slab; the last also takes all above it
  u16 m_anFirst[AI_HEIGHT_SLABS + 1] = {};     // slab b's places: [m_anFirst[b], m_anFirst[b + 1])
  f32 m_afPos[Capacity][3];
  u8 m_anOwnerRun[Capacity];
  // The places added since the slabs were last emptied, in the order they came.
  u32 m_nAdded = 0;
  f32 m_afAddedPos[Capacity][3];
  u8 m_anAddedRun[Capacity];

  i32 SlabOf(f32 z) const {
    const f32 at = (z + 1.0f) / m_fWidth;
    if (!(at > 0.0f)) return 0;
    return at >= f32(AI_HEIGHT_SLABS - 1) ? AI_HEIGHT_SLABS - 1 : i32(at);
  }

  // True when the slabs were made for the stamp; else they are taken for it and emptied, to be made
  // again by Add and Sort.
  bool MadeFor(u32 stamp) {
    if (m_nStamp == stamp) return true;
    m_nStamp = stamp;
    m_nAdded = 0;
    return false;
  }
  void Add(const f32 pos[3], u8 run) {
    if (m_nAdded >= Capacity) return;
    Copy3(m_afAddedPos[m_nAdded], pos);
    m_anAddedRun[m_nAdded++] = run;
  }
  // The live armies of the snapshot the test wants, owner run by owner run, each in slot order.
  template <class Wanted> void AddLiveArmies(Wanted wanted) {
    for (i32 r = 0; r < AI_OWNER_RUNS; ++r)
      for (const cAIPackedArmy& a : AIArmiesOfOwner(r))
        if (AIIsLive(a.m_pUnit) && wanted(a.m_pUnit)) Add(a.m_afPos, u8(AIOwnerRun(a.m_pUnit->m_nOwner)));
  }
  // The places added, sorted in; within a slab they keep the order they came in.
  void Sort() {
    static u8 slab[Capacity];
    u16 count[AI_HEIGHT_SLABS] = {};
    for (u32 k = 0; k < m_nAdded; ++k) {
      slab[k] = u8(SlabOf(m_afAddedPos[k][2]));
      ++count[slab[k]];
    }
    m_anFirst[0] = 0;
    for (i32 b = 0; b < AI_HEIGHT_SLABS; ++b) m_anFirst[b + 1] = u16(m_anFirst[b] + count[b]);
    u16 fill[AI_HEIGHT_SLABS];
    std::memcpy(fill, m_anFirst, sizeof(fill));
    for (u32 k = 0; k < m_nAdded; ++k) {
      const u16 at = fill[slab[k]]++;
      Copy3(m_afPos[at], m_afAddedPos[k]);
      m_anOwnerRun[at] = m_anAddedRun[k];
    }
  }

  // Whether a place of a run marked in the mask lies closer to the point than the chord.
  bool AnyWithin(const f32 p[3], f32 chord, const u8 marked[AI_OWNER_RUNS]) const {
    const f32 look = chord * 1.01f;
    const i32 last = SlabOf(p[2] + look);
    for (u32 k = m_anFirst[SlabOf(p[2] - look)]; k < m_anFirst[last + 1]; ++k)
      if (marked[m_anOwnerRun[k]] && Dist3(m_afPos[k], p) < chord) return true;
    return false;
  }
};
