#include "navigation/ai/ai_candidates.h"

#include <utility>

#include "core/vec3.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/distance_tables.h"
#include "world/diplomacy.h"
#include "world/unit_types.h"
#include "world/units.h"

void cAICandidateList::Sort() {
  if (m_bSorted) return;
  m_bSorted = 1;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (i32 i = 0; i + 1 < m_nCount; ++i) {
      if (!(m_afScores[i] > m_afScores[i + 1])) continue;
      cUnit* u = m_apItems[i];
      m_apItems[i] = m_apItems[i + 1];
      m_apItems[i + 1] = u;
      const f32 s = m_afScores[i];
      m_afScores[i] = m_afScores[i + 1];
      m_afScores[i + 1] = s;
      swapped = true;
    }
  }
}

void cAICandidateList::Add(cUnit* item, f32 score) {
  if (m_nCount < AI_CANDIDATE_CAPACITY) {
    m_apItems[m_nCount] = item;
    m_afScores[m_nCount++] = score;
    m_bSorted = 0;
    return;
  }
  Sort();
  if (m_afScores[m_nCount - 1] > score) {
    m_apItems[m_nCount - 1] = item;
    m_afScores[m_nCount - 1] = score;
    m_bSorted = 0;
  }
}

void cAICandidateList::RemoveAt(i32 i) {
  for (i32 k = i; k + 1 < m_nCount; ++k) {
    m_apItems[k] = m_apItems[k + 1];
    m_afScores[k] = m_afScores[k + 1];
  }
  --m_nCount;
  m_bSorted = 0;
}

template <class F> void cAICandidateList::RemoveIf(F f) {
  i32 w = 0;
  for (i32 i = 0; i < m_nCount; ++i) {
    // Placeholders pass every filter untouched.
    if (m_apItems[i] && f(m_apItems[i], m_afScores[i])) continue;
    m_apItems[w] = m_apItems[i];
    m_afScores[w++] = m_afScores[i];
  }
  if (w != m_nCount) m_bSorted = 0;
  m_nCount = w;
}

void cAICandidateList::Remove(const cUnit* item) {
  for (i32 i = 0; i < m_nCount; ++i)
    if (m_apItems[i] == item && item) {
      RemoveAt(i);
      return;
    }
}

bool cAICandidateList::Contains(const cUnit* item) const {
  for (i32 i = 0; i < m_nCount; ++i)
    if (m_apItems[i] == item) return true;
  return false;
}

void cAICandidateList::AddLimitedPerOwner(cUnit* army, f32 score, i32 limit) {
  Sort();
  i32 n = 0;
  for (i32 i = 0; i < m_nCount; ++i) {
    if (!m_apItems[i] || m_apItems[i]->m_nOwner != army->m_nOwner) continue;
    if (++n < limit) continue;
    if (m_afScores[i] > score) {
      m_apItems[i] = army;
      m_afScores[i] = score;
      m_bSorted = 0;
    }
    return;
  }
  Add(army, score);
}

void cAICandidateList::AddAll(const cAICandidateList& other) {
  for (i32 i = 0; i < other.m_nCount; ++i)
    if (!Contains(other.m_apItems[i])) Add(other.m_apItems[i], other.m_afScores[i]);
  Sort();
}

void cAICandidateList::RemoveInBattle() {
  RemoveIf([](const cUnit* u, f32) { return u->m_iBattle >= 0; });
}
void cAICandidateList::RemoveOrdered() {
  RemoveIf([](const cUnit* u, f32) {
    return (u->m_nFlagsC & UNIT_C_AI_ORDERED) || (u->m_nFlagsD & AI_FLAG_GARRISON);
  });
}
void cAICandidateList::RemoveSlowType(i32 type, f32 days) {
  RemoveIf([&](const cUnit* u, f32 s) { return u->m_nType == type && s >= days; });
}
void cAICandidateList::RemoveOwnerAbove(i32 owner, f32 days, bool others) {
  RemoveIf([&](const cUnit* u, f32 s) { return s > days && ((u->m_nOwner == owner) != others); });
}
void cAICandidateList::RemoveTargeted() {
  RemoveIf([](const cUnit* u, f32) { return (u->m_nFlagsD & AI_FLAG_ANSWERED) != 0; });
}
void cAICandidateList::RemoveGarrisoned() {
  RemoveIf([](const cUnit* u, f32) { return (u->m_nFlagsD & AI_FLAG_GARRISON) != 0; });
}

void cAICandidateList::KeepOwnAndStrongestNonAlly(i32 nation, bool dropOwn) {
  f32 air[64] = {}, other[64] = {};
  for (i32 i = 0; i < m_nCount; ++i) {
    const cUnit* u = m_apItems[i];
    if (!u || u->m_nOwner >= 64) continue;
    (u->IsPlane() ? air : other)[u->m_nOwner] += u->m_fStrength;
  }
  i32 strongest = -1;
  f32 best = 0;
  for (i32 o = 0; o < 64; ++o) {
    if (AIPlayerKind(o) == 0 || AIRelation(o, nation) >= RELATION_ALLIED) continue;
    const f32 s = other[o] + (air[o] < other[o] ? air[o] : other[o]);
    if (s > best) {
      best = s;
      strongest = o;
    }
  }
  RemoveIf([&](const cUnit* u, f32) {
    const bool keep = (strongest >= 0 && u->m_nOwner == strongest) || (!dropOwn && u->m_nOwner == nation);
    return !keep;
  });
  // Placeholders are not kept either: they belong to nobody.
  i32 w = 0;
  for (i32 i = 0; i < m_nCount; ++i)
    if (m_apItems[i]) {
      m_apItems[w] = m_apItems[i];
      m_afScores[w++] = m_afScores[i];
    }
  m_nCount = w;
}

void cAICandidateList::AlignAirArrivals() {
  Sort();
  bool done[64] = {};
  for (i32 i = 0; i < m_nCount; ++i) {
    const cUnit* u = m_apItems[i];
    if (!u || u->m_nOwner >= 64 || done[u->m_nOwner]) continue;
    const u8 owner = u->m_nOwner;
    done[owner] = true;
    f32 first = 7.0f;
    for (i32 k = 0; k < m_nCount; ++k)
      if (m_apItems[k] && m_apItems[k]->m_nOwner == owner && !m_apItems[k]->IsPlane()) {
        first = m_afScores[k];
        break;
      }
    for (i32 k = 0; k < m_nCount; ++k) {
      const cUnit* a = m_apItems[k];
      if (!a || a->m_nOwner != owner) continue;
      if (!a->IsPlane()) break;
      m_afScores[k] = first;
    }
  }
  m_bSorted = 0;
}

bool cAICandidateList::AlignToFirstInfantry(i32 owner) {
  Sort();
  i32 first = -1;
  for (i32 k = 0; k < m_nCount && first < 0; ++k)
    if (m_apItems[k] && m_apItems[k]->m_nOwner == owner && m_apItems[k]->m_nType == UNIT_INFANTRY) first = k;
  if (first < 0) return false;
  for (i32 k = 0; k < first; ++k)
    if (m_apItems[k] && m_apItems[k]->m_nOwner == owner) m_afScores[k] = m_afScores[first];
  m_bSorted = 0;
  return true;
}

f32 cAICandidateList::FirstScore(i32 owner, i32 type, bool ofOwner) {
  Sort();
  for (i32 i = 0; i < m_nCount; ++i) {
    const cUnit* u = m_apItems[i];
    if (!u) {
      if (!ofOwner) return m_afScores[i];
      continue;
    }
    if (type >= 0 && u->m_nType != type) continue;
    if ((u->m_nOwner == owner) == ofOwner) return m_afScores[i];
  }
  return AI_NO_SCORE;
}

void cAICandidateList::AddInfantryPlaceholder() {
  if (m_nCount >= AI_CANDIDATE_CAPACITY) return;
  for (i32 i = 0; i < m_nCount; ++i)
    if (m_apItems[i] && m_apItems[i]->m_nType == UNIT_INFANTRY) return;
  Add(nullptr, 12.0f);
}

i32 cAICandidateList::CollectOfOwner(cUnit** items, f32* scores, i32 owner) {
  Sort();
  i32 n = 0;
  for (i32 i = 0; i < m_nCount; ++i)
    if (m_apItems[i] && m_apItems[i]->m_nOwner == owner) {
      items[n] = m_apItems[i];
      scores[n++] = m_afScores[i];
    }
  return n;
}

bool AITravelDaysToPoint(const cUnit* u, u32 point, f32* days, i32 slot) {
  if (!u || !IsValidUnitType(u->m_nType) || u->m_iRoutePoint < 0 || point >= STRATEGIC_POINT_COUNT) return false;
  if (u->IsPlane()) {
    const f32 speed = g_aUnitTypes[u->m_nType].m_fSpeed;
    if (!(speed > 0.0f)) return false;
    *days = Dist3(u->m_afPosition, g_aStrategicPoints[point].m_afPos) * 6366.1978f / (24.0f * speed);
    return true;
  }
  return GetUnitTravelDays(u32(u->m_iRoutePoint), point, u, days, slot);
}

void GatherUnitsNear(cAICandidateList* list, i32 slot, cUnit* include, u32 point, bool all, i32 a, i32 b, i32 c, i32 d,
                     f32 maxDays, i32 typeMask) {
  list->Clear();
  SetAINationMask(all, a, b, c, d);
  if (point >= STRATEGIC_POINT_COUNT) return;
  if (include) list->Add(include, 0.0f);
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    cUnit* u = AIUnitByIndex(i);
    if (!AIIsLive(u) || u == include || u->m_nOwner >= 64 || !g_abAINationMask[u->m_nOwner]) continue;
    if (!((typeMask >> u->m_nType) & 1) || u->IsCarried()) continue;
    // The straight line is never longer than the way: armies beyond it are not looked up.
    const f32 speed = g_aUnitTypes[u->m_nType].m_fSpeed;
    if (!(speed > 0.0f) || Dist3(u->m_afPosition, g_aStrategicPoints[point].m_afPos) * 6366.1978f / (24.0f * speed) >= maxDays)
      continue;
    f32 days = 0;
    if (AITravelDaysToPoint(u, point, &days, slot) && days < maxDays) list->Add(u, days);
  }
  list->Sort();
}

void TallyStrengths(const cAICandidateList& list, f32 out[3], i32 owner, i32 doubling, i32 row, i32 factorNation) {
  out[0] = out[1] = out[2] = 0;
  for (i32 i = 0; i < list.m_nCount; ++i) {
    const cUnit* u = list.m_apItems[i];
    if (!u || (owner >= 0 && u->m_nOwner != owner)) continue;
    f32 s = u->m_fStrength;
    if (factorNation >= 0) s *= AIRelationFactor(row, AIRelation(factorNation, u->m_nOwner) & 3);
    if (u->m_nType == UNIT_INFANTRY && u->m_nOwner == doubling) s *= 2.0f;
    out[AIStrengthClass(u->m_nType)] += s;
  }
}

bool ChooseFastestUntil(cAICandidateList* list, f32 needed, f32 armorFactor, cUnit** out, f32* days, i32* count) {
  // Reordered by the key (stable), aircraft first, armor weighed by the factor.
  f32 key[AI_CANDIDATE_CAPACITY];
  for (i32 i = 0; i < list->m_nCount; ++i) {
    const cUnit* u = list->m_apItems[i];
    key[i] = !u ? list->m_afScores[i] : u->IsPlane() ? 0.0f : u->m_nType == UNIT_CAVALRY ? list->m_afScores[i] * armorFactor
                                                                                        : list->m_afScores[i];
  }
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (i32 i = 0; i + 1 < list->m_nCount; ++i) {
      if (!(key[i] > key[i + 1])) continue;
      std::swap(key[i], key[i + 1]);
      std::swap(list->m_apItems[i], list->m_apItems[i + 1]);
      std::swap(list->m_afScores[i], list->m_afScores[i + 1]);
      swapped = true;
    }
  }
  list->m_bSorted = 0;
  *count = 0;
  f32 sum = 0;
  for (i32 i = 0; i < list->m_nCount; ++i) {
    cUnit* u = list->m_apItems[i];
    if (!u) continue;
    out[*count] = u;
    days[*count] = list->m_afScores[i];
    ++*count;
    sum += u->m_fStrength;
    if (sum >= needed) return true;
  }
  return false;
}
