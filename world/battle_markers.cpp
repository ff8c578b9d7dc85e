/*
 * Ties battles to rows of a screen list and draws them as badges, outlines and rows. A battle's
 * m_iMarkerSlot and the marker's m_iBattle name each other, and code that moves or frees a row has
 * to keep both in step. UpdateBattleMarkers closes gaps by moving rows up, while DrawBattlePanel
 * shows a row as army tags during the fight and as damage figures afterwards. Badges and army
 * lists take their player order from OrderBattleSides. DrawBattleBadge also stores the panel
 * colour that DrawBattleOutlines reads, so an outline has the colour of the latest badge drawn.
 */
#include "world/battle_markers.h"

#include <cmath>
#include <cstdio>

#include "core/clocks.h"
#include "core/field_codec.h"
#include "core/shell_state.h"
#include "render/camera_control.h"
#include "render/colours.h"
#include "render/glow_sprites.h"
#include "render/quad_queue.h"
#include "render/render_states.h"
#include "render/screen_passes.h"
#include "render/screen_projection.h"
#include "render/sky.h"
#include "world/battles.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/vec3_local.h"
#include "world/world_links.h"

cBattleMarker g_aBattleMarkers[BATTLE_MARKER_COUNT];

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr i32 kTextureDiscA = 4, kTextureDiscB = 5, kTextureDiscC = 6, kTextureShieldGlow = 18, kTextureFlags = 35;

inline u32 Now() { return g_GameClock.timeMs; }
inline u8 Rel(i32 a, i32 b) { return (a >= 0 && a < 64 && b >= 0 && b < 64) ? g_aRelations[a][b] : u8(RELATION_WAR); }

// One field list serves for measuring, writing and reading, so the three cannot drift apart.
// Changing an offset or type here changes the encoded block.
template <class V> constexpr void VisitMarker(V& v, cBattleMarker& m) {
  v.Field(0, m.m_hFacility);
  v.Field(4, m.m_iBattle);
  v.Field(8, m.m_fSlide);
  v.Field(12, m.m_nBlinkUntil);
}
static_assert(MeasureFields(VisitMarker<cFieldSizer>) * BATTLE_MARKER_COUNT == BATTLE_MARKERS_BYTES, "markers block");

// Clears the marker alone; the battle's m_iMarkerSlot is the caller's to reset.
void FreeRecord(cBattleMarker& m) { m = cBattleMarker{0, -1, 0.0f, 0}; }

cGpuShaderResourceView* Texture(i32 i) { return cRenderStates::m_apSRViews[i]; }
f32 Aspect() { return cRenderStates::m_fAspectRatio > 0 ? cRenderStates::m_fAspectRatio : 4.0f / 3.0f; }
i32 BackBufferWidth() { return g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 1024; }
i32 BackBufferHeight() { return g_nBackBufferHeight > 0 ? g_nBackBufferHeight : 768; }

// A screen quad of half-width w (and half-height w times the aspect ratio) around the centre.
void QueueDisc(const f32 c[3], f32 w, const f32 colour[4], cGpuShaderResourceView* tex, i32 layer) {
  // Positions are fractions of the screen, so the height needs the aspect ratio to look round: at
  // 1024 x 768, w = 0.03 gives h = 0.04, both 30.72 pixels.
  const f32 h = w * Aspect();
  const f32 p0[3] = {c[0] - w, c[1] - h, c[2]}, p1[3] = {c[0] + w, c[1] - h, c[2]};
  const f32 p2[3] = {c[0] - w, c[1] + h, c[2]}, p3[3] = {c[0] + w, c[1] + h, c[2]};
  const f32 u0[2] = {0, 0}, u1[2] = {1, 0}, u2[2] = {0, 1}, u3[2] = {1, 1};
  QueueQuad(p0, p1, p2, p3, colour, colour, colour, colour, u0, u1, u2, u3, tex, 0, layer);
}

// The HUD metrics of the rows: W, T the close-up tag's half-size; S stack spacing; G the gap
// between owners; Y the top row's line; M the margin between rows.
struct cRowMetrics {
  f32 W, T, S, G, Y, M;
};
cRowMetrics RowMetrics() {
  f32 m[6];
  GetBattleRowMetrics(m);
  return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

f32 RowPosition(i32 marker) {
  if (marker < 0 || marker >= i32(BATTLE_MARKER_COUNT)) return 0;
  // Fractional while the row is moving: a marker just moved from row 3 to row 2 has slide 1 and is
  // still drawn at 3.
  return f32(marker) + g_aBattleMarkers[marker].m_fSlide;
}

}  // namespace

// --- markers ----------------------------------------------------------------------------------

i32 AllocBattleMarker(i32 battle) {
  for (i32 k = 0; k < i32(BATTLE_MARKER_COUNT); ++k) {
    cBattleMarker& m = g_aBattleMarkers[k];
    if (!m.IsFree()) continue;
    // Takes the first free row and lets it blink for 10 seconds. This sets the marker's half of
    // the link; the caller has to store the returned index in the battle. With no free row the
    // result is -1.
    m = cBattleMarker{0, battle, 0.0f, Now() + 10000};
    return k;
  }
  return -1;
}

void ExpireBattleMarkers() {
  for (cBattle& b : g_aBattles) {
    // A battle gives up its row once it has no participants and its effect period has run out.
    // DrawBattlePanel can prolong that by renewing m_nLastActive.
    if (b.m_nCount != 0 || b.m_iMarkerSlot < 0) continue;
    // The same moment as the battle slot frees: a new battle taking the slot never meets a row
    // still naming it.
    if (Now() < b.m_nLastActive + b.m_nEffectPeriod) continue;
    if (b.m_iMarkerSlot < i32(BATTLE_MARKER_COUNT)) FreeRecord(g_aBattleMarkers[b.m_iMarkerSlot]);
    b.m_iMarkerSlot = -1;
  }
}

void ResetBattleMarkers() {
  for (cBattleMarker& m : g_aBattleMarkers) FreeRecord(m);
  FOR_EACH_FACILITY(f) { f->m_iMarkerSlot = -1; }
}

void FreeBattleMarkersOf(i32 battle) {
  for (cBattleMarker& m : g_aBattleMarkers)
    if (m.m_iBattle == battle) FreeRecord(m);
}

void UpdateBattleMarkers() {
  const f32 dts = g_GameClock.dtSeconds;
  for (i32 k = 0; k < i32(BATTLE_MARKER_COUNT); ++k) {
    cBattleMarker& m = g_aBattleMarkers[k];
    if (m.IsFree()) continue;
    if (m.m_fSlide > 0) {
      // Two rows per second, so a move of one row takes half a second. The next move can start
      // only after this one has reached 0.
      m.m_fSlide = m.m_fSlide - 2.0f * dts > 0 ? m.m_fSlide - 2.0f * dts : 0.0f;
    } else if (k > 0 && g_aBattleMarkers[k - 1].IsFree()) {
      // The walk goes on downward, so the rows below a freed one all move up in this tick.
      if (m.m_iBattle >= 0 && m.m_iBattle < i32(BATTLE_COUNT)) --g_aBattles[m.m_iBattle].m_iMarkerSlot;
      // The slide of 1 makes up for the lower index, so the row is drawn where it was and glides
      // from there. The battle's index was lowered just above, which keeps the link valid.
      g_aBattleMarkers[k - 1] = m;
      g_aBattleMarkers[k - 1].m_fSlide = 1.0f;
      FreeRecord(m);
    }
  }
}

void EncodeBattleMarkers(u8 out[BATTLE_MARKERS_BYTES]) {
  for (u32 k = 0; k < BATTLE_MARKER_COUNT; ++k) {
    cFieldWriter w{out + 16 * k};
    VisitMarker(w, g_aBattleMarkers[k]);
  }
}

bool DecodeBattleMarkers(const u8* bytes, u32 size) {
  // Fails before anything is changed. The battles must be decoded first, because the links are
  // checked against g_aBattles.
  if (!bytes || size < BATTLE_MARKERS_BYTES) return false;
  for (u32 k = 0; k < BATTLE_MARKER_COUNT; ++k) {
    cBattleMarker m;
    cFieldReader r{bytes + 16 * k};
    VisitMarker(r, m);
    const bool inRange = m.m_iBattle >= -1 && m.m_iBattle < i32(BATTLE_COUNT);
    const bool pointsBack = m.m_iBattle < 0 || (inRange && g_aBattles[m.m_iBattle].m_iMarkerSlot == i32(k));
    if (!inRange || !pointsBack || m.m_hFacility != 0 || !std::isfinite(m.m_fSlide)) FreeRecord(m);
    // A finite slide outside 0 to 1 costs the row nothing but its animation. NaN would slip
    // through both comparisons, so the isfinite test above has to catch it.
    if (m.m_fSlide < 0 || m.m_fSlide > 1) m.m_fSlide = 0;
    g_aBattleMarkers[k] = m;
  }
  // A battle naming a row that does not name it back loses it.
  for (cBattle& b : g_aBattles)
    if (b.m_iMarkerSlot >= 0 &&
        (b.m_iMarkerSlot >= i32(BATTLE_MARKER_COUNT) || g_aBattleMarkers[b.m_iMarkerSlot].m_iBattle != b.Index()))
      b.m_iMarkerSlot = -1;
  return true;
}

// --- queries ----------------------------------------------------------------------------------

void SummariseBattle(const cBattle& b, i32, cBattleSummary* s) {
  *s = cBattleSummary{};
  s->m_iMarker = b.m_iMarkerSlot;
  for (i32 i = 0; i < b.m_nCount && i < i32(BATTLE_PARTICIPANT_CAPACITY); ++i) {
    const cUnit* u = g_UnitPool.GetByHandle(b.m_ahParticipants[i]);
    if (!u || !IsValidUnitType(u->m_nType) || u->m_nOwner >= 64) continue;
    const cUnitType& t = g_aUnitTypes[u->m_nType];
    const i32 o = u->m_nOwner;
    // Attack counts supplied strength, presence counts all of it: strength 40 with 25 supplied and
    // a combat factor of 0.5 gives 12.5 attack and 20 surface or air.
    const f32 supplied = u->m_fStrength < u->m_fSuppliedStrength ? u->m_fStrength : u->m_fSuppliedStrength;
    if (t.m_nFlags & UNIT_TYPE_FLAG_DEALS_DAMAGE) s->m_afAttack[o] += u->m_fCombatFactor * supplied;
    const bool air = (t.m_nFlags & UNIT_TYPE_FLAG_AIR_GROUP) && !(t.m_nMoveClass == MOVE_SEA && (u->m_nFlagsC & UNIT_C_IN_REGION));
    (air ? s->m_afAir : s->m_afSurface)[o] += u->m_fCombatFactor * u->m_fStrength;
    s->m_aiPresent[o] = 1;
  }
  for (i32 p = 0; p < 64; ++p)
    if (s->m_aiPresent[p]) s->m_anPlayers[s->m_nPlayers++] = p;
}

i32 GetBattleKind(const cBattle& b, i32) {
  // Land and sea outrank air, and both together give the mixed kind, so the order of participants
  // does not matter: air, sea, land ends as land and sea.
  i32 k = BATTLE_KIND_NONE;
  for (i32 i = 0; i < b.m_nCount && i < i32(BATTLE_PARTICIPANT_CAPACITY); ++i) {
    const cUnit* u = g_UnitPool.GetByHandle(b.m_ahParticipants[i]);
    if (!u || !IsValidUnitType(u->m_nType)) continue;
    switch (g_aUnitTypes[u->m_nType].m_nMoveClass) {
      case MOVE_LAND: k = (k == BATTLE_KIND_SEA || k == BATTLE_KIND_LAND_AND_SEA) ? BATTLE_KIND_LAND_AND_SEA : BATTLE_KIND_LAND; break;
      case MOVE_SEA: k = (k == BATTLE_KIND_LAND || k == BATTLE_KIND_LAND_AND_SEA) ? BATTLE_KIND_LAND_AND_SEA : BATTLE_KIND_SEA; break;
      case MOVE_AIR: if (k == BATTLE_KIND_NONE) k = BATTLE_KIND_AIR; break;
      default: break;
    }
  }
  return k;
}

void GetBattleKindColour(i32 kind, f32 out[4]) {
  static const f32 kColours[4][4] = {{0.75f, 1.0f, 0.65f, 1}, {0.6f, 0.7f, 1.0f, 1}, {0.5f, 1.0f, 1.0f, 1},
                                     {1.0f, 1.0f, 0.6f, 1}};
  for (i32 i = 0; i < 4; ++i) out[i] = (kind >= 0 && kind < 4) ? kColours[kind][i] : 1.0f;
}

void OrderBattleSides(i32 order[64], i32* n, i32* groupCount, i32 group[64], bool* allied, const i32 present[64]) {
  *n = 0;
  *groupCount = 0;
  *allied = false;
  // Builds a chain: the local player first if present, otherwise the lowest index, then each time
  // someone allied to the player placed last. When nobody is, a remaining player opens a new
  // group. With 2, 5 and 7 present, 2 local and only 2 and 7 allied, the order is 2, 7, 5 and the
  // groups are 0, 0, 1.
  bool placed[64] = {};
  i32 first = -1;
  if (g_iLocalPlayer >= 0 && g_iLocalPlayer < 64 && present[g_iLocalPlayer]) first = g_iLocalPlayer;
  for (i32 p = 0; p < 64 && first < 0; ++p)
    if (present[p]) first = p;
  // With nobody present n stays 0 and both arrays stay unwritten, so callers must check n before
  // reading them.
  if (first < 0) return;
  i32 g = 0;
  order[0] = first;
  group[0] = 0;
  placed[first] = true;
  *n = 1;
  for (;;) {
    const i32 last = order[*n - 1];
    i32 ally = -1, any = -1;
    // The scan keeps the last match, so the highest index wins. Because the comparison is with the
    // last player alone, a group can hold two players who are not allied to each other.
    for (i32 p = 0; p < 64; ++p) {
      if (!present[p] || placed[p]) continue;
      any = p;
      if (Rel(p, last) >= RELATION_ALLIED) ally = p;
    }
    i32 next;
    if (ally >= 0) {
      next = ally;
      *allied = true;
    } else if (any >= 0) {
      next = any;
      ++g;
    } else {
      break;
    }
    order[*n] = next;
    group[*n] = g;
    placed[next] = true;
    ++*n;
  }
  *groupCount = g + 1;
}

void MapUVsToFlagCell(i32 cell, const f32* uv, f32* out, i32 n) {
  for (i32 i = 0; i < n; ++i) {
    const f32 u = uv[2 * i], v = uv[2 * i + 1];
    // Cells 0 to 15 are an eighth of the sheet wide and fill its top quarter; later ones are a
    // sixteenth wide and start below them. The scale is a little smaller than the cell and the
    // offset shifts it inwards, leaving a margin against the neighbours. Cell 10 is column 2, row
    // 1, and covers u from about 0.2515 to 0.3735.
    if (cell < 16) {
      const i32 c = cell < 0 ? 0 : cell;
      out[2 * i] = u * 0.12207031f + f32(c % 8) / 8.0f + 0.0014648438f;
      out[2 * i + 1] = v * 0.12207031f + f32(c / 8) / 8.0f + 0.0014648438f;
    } else {
      const i32 k = cell - 16;
      out[2 * i] = u * 0.059570313f + f32(k % 16) / 16.0f + 0.0014648438f;
      out[2 * i + 1] = v * 0.059570313f + f32(k / 16) / 16.0f + 0.25146484f;
    }
  }
}

void ComputeDamageFlagSizes(const f32*, const f32 destroyed[64], f32 size[64]) {
  f32 m = 0;
  for (i32 i = 0; i < 64; ++i) {
    // The square root makes the flag's area, not its width, follow the value destroyed.
    size[i] = std::sqrt(destroyed[i] > 0 ? destroyed[i] * 0.0013f : 0.0f);
    if (size[i] > m) m = size[i];
  }
  if (m > 0) {
    // Scales all flags together so that the largest lies between 0.25 and 2.5. Values 10000 and
    // 400 give 3.61 and 0.72, which become 2.5 and 0.5; the last loop lifts smaller ones to 0.25.
    const f32 k = m > 2.5f ? 2.5f / m : (m < 0.25f ? 0.25f / m : 1.0f);
    for (i32 i = 0; i < 64; ++i) size[i] *= k;
  }
  for (i32 i = 0; i < 64; ++i)
    if (size[i] < 0.25f) size[i] = 0.25f;
}

// --- drawing ----------------------------------------------------------------------------------

void DrawFlagSector(f32 from, f32 to, i32 player, bool inList, const f32 colour[4], const f32 centre[3], f32 radius,
                    bool, f32 dx, f32 dy) {
  f32 span = to - from;
  while (span < 0) span += 2 * kPi;
  while (span > 2 * kPi) span -= 2 * kPi;
  // Sixteen segments per half turn, plus one so that a thin sector still has a rim: 1 radian gives
  // 6. The polygon is the centre plus segments + 1 rim points, and one too large for the buffers
  // is not drawn.
  const i32 segments = 1 + i32(span * 16.0f / kPi);
  const i32 count = segments + 2;
  if (count > i32(QUAD_POLYGON_MAX_POINTS)) return;
  f32 unit[2 * QUAD_POLYGON_MAX_POINTS];
  unit[0] = unit[1] = 0;
  for (i32 i = 0; i <= segments; ++i) {
    const f32 a = from + span * f32(i) / f32(segments);
    unit[2 * (i + 1)] = std::cos(a);
    unit[2 * (i + 1) + 1] = std::sin(a);
  }
  f32 lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  for (i32 i = 0; i < count; ++i)
    for (i32 k = 0; k < 2; ++k) {
      lo[k] = unit[2 * i + k] < lo[k] ? unit[2 * i + k] : lo[k];
      hi[k] = unit[2 * i + k] > hi[k] ? unit[2 * i + k] : hi[k];
    }
  // Both axes are divided by the longer side of the bounding box, so the flag is not stretched. A
  // half disc from 0 to pi uses all of u but only 0.25 to 0.75 of v.
  const f32 ext = (hi[0] - lo[0]) > (hi[1] - lo[1]) ? hi[0] - lo[0] : hi[1] - lo[1];
  f32 square[2 * QUAD_POLYGON_MAX_POINTS], uvs[2 * QUAD_POLYGON_MAX_POINTS], pts[3 * QUAD_POLYGON_MAX_POINTS];
  for (i32 i = 0; i < count; ++i) {
    for (i32 k = 0; k < 2; ++k)
      square[2 * i + k] = ext > 0 ? (unit[2 * i + k] - (lo[k] + hi[k]) * 0.5f) / ext + 0.5f : 0.5f;
    pts[3 * i] = centre[0] + dx + unit[2 * i] * radius;
    pts[3 * i + 1] = centre[1] + (dy + unit[2 * i + 1] * radius) * Aspect();
    pts[3 * i + 2] = centre[2];
  }
  const i32 cell = player >= 0 && player < 64 ? i32(g_aPlayers[player].m_nFlagPicture) : 0;
  MapUVsToFlagCell(cell, square, uvs, count);
  QueuePolygon(pts, colour, uvs, count, Texture(kTextureFlags), false, 0, inList ? 25 : 9);
}

void DrawBattleBadge(cBattle& b, const f32 centreIn[3], f32 r, bool inList, f32 shade, f32 alpha, i32 slot) {
  f32 a = alpha;
  if (b.m_fBlinkPhase < 0.3f) a *= 0.3f;
  f32 bright = 1.0f - g_fScreenDim;
  if (b.m_iMarkerSlot >= 0 && b.m_iMarkerSlot < i32(BATTLE_MARKER_COUNT) &&
      IsWorldBlinkingUntil(g_aBattleMarkers[b.m_iMarkerSlot].m_nBlinkUntil))
    bright *= 0.3f;
  const f32 sb = std::sqrt(bright > 0 ? bright : 0.0f);
  const f32 W = f32(BackBufferWidth()), H = f32(BackBufferHeight());
  // Snaps the centre to a whole pixel: at width 1024, 0.3 is 307.2 pixels and becomes 307.
  const f32 c[3] = {std::floor(centreIn[0] * W + 0.5f) / W, std::floor(centreIn[1] * H + 0.5f) / H, centreIn[2]};
  f32 kind[4];
  GetBattleKindColour(GetBattleKind(b, slot), kind);
  for (i32 i = 0; i < 3; ++i) b.m_afPanelColour[i] = kind[i] * a;
  b.m_afPanelColour[3] = sb;
  const f32 black[4] = {0, 0, 0, sb};
  const i32 discLayer = inList ? 23 : 8;
  // Three stacked discs in black, colour and black leave a coloured ring between 0.815 r and 0.926
  // r.
  QueueDisc(c, r, black, Texture(kTextureDiscA), discLayer);
  QueueDisc(c, 0.926f * r, b.m_afPanelColour, Texture(kTextureDiscB), discLayer);
  QueueDisc(c, 0.815f * r, black, Texture(kTextureDiscC), discLayer);

  cBattleSummary s;
  SummariseBattle(b, slot, &s);
  f32 value[64];
  i32 present[64] = {};
  f32 total = 0;
  for (i32 p = 0; p < 64; ++p) {
    value[p] = s.m_afAttack[p] + s.m_afSurface[p] + s.m_afAir[p];
    present[p] = value[p] > 0;
    if (present[p]) total += value[p];
  }
  if (total < 0.00001f) total = 0.00001f;
  i32 order[64], group[64], n = 0, groups = 0;
  bool allied = false;
  OrderBattleSides(order, &n, &groups, group, &allied, present);
  if (n > 0) {
    // The span of each group, to push it outwards along its middle.
    f32 start = kPi * 0.5f - kPi * value[order[0]] / total;
    // The first player's sector is centred on a quarter turn: with a quarter of the total it runs
    // from pi / 4 to 3 pi / 4. Groups are contiguous in the order, so one pass finds where each
    // begins and ends.
    f32 gFrom[64], gTo[64];
    f32 at = start;
    for (i32 i = 0; i < n; ++i) {
      const f32 span = 2 * kPi * value[order[i]] / total;
      if (i == 0 || group[i] != group[i - 1]) gFrom[group[i]] = at;
      at += span;
      gTo[group[i]] = at;
    }
    const f32 grey0[4] = {0.75f, 0.75f, 0.75f, 1}, grey1[4] = {0.5f, 0.5f, 0.5f, 1};
    f32 tint[4];
    LerpColour(tint, grey0, grey1, shade);
    at = start;
    for (i32 i = 0; i < n; ++i) {
      const f32 span = 2 * kPi * value[order[i]] / total;
      const f32 mid = (gFrom[group[i]] + gTo[group[i]]) * 0.5f;
      // All sectors of a group move along the group's middle, so allies stay joined and gaps open
      // between groups. A single group stays in the centre.
      const f32 push = groups > 1 ? 0.0593f * r : 0.0f;
      DrawFlagSector(at, at + span, order[i], inList, tint, c, 0.593f * r, i > 0 && group[i] != group[i - 1],
                     std::cos(mid) * push, std::sin(mid) * push);
      at += span;
    }
  }
  const f32 glowA[4] = {0, 0, 0, (1.0f - g_fScreenDim) * 0.5f};
  const f32 g = (1.0f - g_fScreenDim) * a * 0.2f;
  const f32 glowB[4] = {g, g, g, g};
  QueueDisc(c, 0.9f * r, glowA, Texture(kTextureShieldGlow), inList ? 25 : 21);
  QueueDisc(c, r, glowB, Texture(kTextureShieldGlow), inList ? 24 : 22);
}

void DrawBattleBadges(i32 slot) {
  for (cBattle& b : g_aBattles) {
    if (b.m_nCount <= 0) continue;
    const f32* p = b.m_afPosition;
    f32 size = 3.0f * std::pow(1.3f, g_fCameraZoom);
    f32 screen[3];
    const bool onScreen = ProjectWorldToScreen(p[0] * 400.0f, p[1] * 400.0f, p[2] * 400.0f, &size, screen, 0.2f);
    (void)onScreen;
    if (size < 0.02f) size = 0.02f;
    f32 at[3], edge[3];
    const f32 e = ClampScreenPointToEdge(screen, at, edge, 0.9655676f);
    f32 toPoint[3];
    for (i32 i = 0; i < 3; ++i) toPoint[i] = p[i] * 400.0f - g_vCameraPosition[i];
    Normalise3(toPoint);
    // The position doubles as the globe's outward normal, so a positive product means that the
    // surface faces away from the camera.
    const f32 facing = Dot3(p, toPoint);
    const bool hidden = facing > 0;
    // The local player's battles are kept in view at the screen edge; others are skipped when
    // hidden or more than 0.05 past it.
    const bool local = b.HasPlayerUnit(slot, g_iLocalPlayer);
    f32 pos[3];
    Copy3(pos, screen);
    if (local) {
      if (e > 0) {
        Copy3(pos, edge);
        // Blends from the projected size to 0.03 over the first 0.1 past the edge, so the badge
        // does not jump: at e = 0.05 it takes half of each.
        size = (e > 0.1f || hidden) ? 0.03f : size * (1 - 10 * e) + 0.03f * 10 * e;
      } else if (hidden) {
        // The same blend for a battle turning to the far side: at facing 0.05 the badge is halfway
        // to the edge, and from 0.1 on it is there.
        const f32 t = 10 * facing < 1 ? 10 * facing : 1.0f;
        for (i32 i = 0; i < 3; ++i) pos[i] = screen[i] + (edge[i] - screen[i]) * t;
        size = size + (0.03f - size) * t;
      }
    } else if (e > 0.05f || hidden) {
      continue;
    }
    const f32 shade = GetSunShading(p[0], p[1], p[2]);
    // The pixel radius is size * 960 at any resolution, since r is a fraction of the screen width.
    const f32 r = size * 960.0f / f32(BackBufferWidth());
    DrawBattleBadge(b, pos, r, false, shade, local ? 1.0f : 0.75f, slot);
    if (IsSkillHighlightingBattles()) AddWorldTutorialSpotlight(pos[0], pos[1], 0.35f, 1.0f);
  }
}

void DrawBattleOutlines(i32 slot) {
  if (IsWorldOperationSelectionOpen()) return;
  for (cBattle& b : g_aBattles) {
    if (b.m_nCount <= 0) continue;
    bool any = false;
    // The box is built up over all participants before it is drawn once.
    for (i32 i = 0; i < b.m_nCount && i < i32(BATTLE_PARTICIPANT_CAPACITY); ++i) {
      cUnit* u = g_UnitPool.GetByHandle(b.m_ahParticipants[i]);
      if (!u) continue;
      f32 pos[3], right[3], up[3];
      u->GetRaisedTilePosition(pos, right, up, Now());
      AccumulateWorldOutlineBox(pos, right, up);
      any = true;
    }
    if (!any) continue;
    f32 c[4] = {b.m_afPanelColour[0], b.m_afPanelColour[1], b.m_afPanelColour[2], 0.6f};
    if (b.m_fBlinkPhase < 0.3f)
      for (i32 i = 0; i < 3; ++i) c[i] *= 0.3f;
    DrawWorldOutlineBox(c, 1.3f, b.m_afOutlineCorner, (b.m_nFlags & 1) != 0, slot);
  }
}

void DrawBattleArmyList(cUnit** armies, i32 n, i32 marker, f32 row, cBattle& b, i32 slot) {
  const cRowMetrics m = RowMetrics();
  // Piles by owner and army type (0: transports with cargo), the latest filed first.
  static cUnit* piles[64][10][64];
  // piles is static and holds 40960 pointers, so this function must not run on two threads at
  // once. Old entries stay in it between calls, and pileCount tells how many are valid.
  i32 pileCount[64][10] = {};
  f32 pileStrength[64][10] = {}, pileSupplied[64][10] = {}, cargo[64] = {};
  i32 owners[64] = {};
  for (i32 i = 0; i < n; ++i) {
    cUnit* u = armies[i];
    if (!u || u->IsCarried() || u->m_nOwner >= 64 || !IsValidUnitType(u->m_nType)) continue;
    const i32 o = u->m_nOwner;
    ++owners[o];
    const cUnit* load = u->GetCargoUnit(slot);
    const i32 t = load ? 0 : u->m_nType;
    if (load) cargo[o] += load->m_fStrength;
    i32& c = pileCount[o][t];
    // A pile holds 64 armies; further ones still count in the strength sums but get no tag.
    if (c < 64) {
      for (i32 k = c; k > 0; --k) piles[o][t][k] = piles[o][t][k - 1];
      piles[o][t][0] = u;
      ++c;
    }
    pileStrength[o][t] += u->m_fStrength;
    if (t == UNIT_FIGHTER) pileSupplied[o][t] += u->m_fStrength < u->m_fSuppliedStrength ? u->m_fStrength : u->m_fSuppliedStrength;
  }
  i32 P = 0, N = 0;
  for (i32 o = 0; o < 64; ++o) {
    if (owners[o]) ++P;
    for (i32 t = 0; t < 10; ++t) N += pileCount[o][t] > 0;
  }
  if (P == 0) return;
  const f32 y = m.Y - row * (2 * m.T + m.M);
  const f32 slide = g_aBattleMarkers[marker].m_fSlide;
  const f32 wide = 1 - 4 * m.W - m.S;
  // Rows 0 and 1 may use nearly the full width, rows from 3 on just 0.4. Row 2 widens from 0.4 as
  // its slide runs from 1 to 0.
  const f32 width = marker < 2 ? wide : marker == 2 ? wide * (1 - slide) + 0.4f * slide : 0.4f;
  const i32 denom = N - P > 1 ? N - P : 1;
  // Shares the space left after the tags and owner gaps among the N - P gaps within owners. It may
  // be negative, and the piles then overlap: with W 0.05, G 0.04, width 0.4, two owners and four
  // piles it is (0.4 - 0.04 - 0.4) / 2 = -0.02.
  f32 spacing = (width - f32(P - 1) * m.G - 2 * m.W * f32(N)) / f32(denom);
  if (spacing > m.S) spacing = m.S;
  f32 x = 1 - m.W - m.S / 2;
  i32 order[64], group[64], count = 0, groups = 0;
  bool allied = false;
  i32 present[64];
  for (i32 o = 0; o < 64; ++o) present[o] = owners[o] > 0;
  OrderBattleSides(order, &count, &groups, group, &allied, present);
  const f32 px = 1.0f / f32(BackBufferWidth()), py = 1.0f / f32(BackBufferHeight());
  for (i32 k = 0; k < count; ++k) {
    const i32 o = order[k];
    if (k > 0 && Rel(o, order[k - 1]) < RELATION_ALLIED) {
      // x has already moved left to the next pile, so the middle of the gap lies to its right.
      const f32 c[3] = {x + m.W + (m.G + spacing) / 2, y, 0};
      DrawBattleBadge(b, c, 32.0f / f32(BackBufferWidth()), true, 1.0f, 1.0f, slot);
    }
    for (i32 t = 0; t < 10; ++t) {
      const i32 c = pileCount[o][t];
      if (c == 0) continue;
      // Shifts deep piles back so that the fan stays near its place: by 0 for up to 3 armies, 1
      // for up to 6 and 2 beyond. With 5 armies the horizontal offsets run from 9 pixels to -3.
      const i32 shift = (c - 1) / 3 < 2 ? (c - 1) / 3 : 2;
      // Back to front, so the latest army is drawn last.
      for (i32 kk = c - 1; kk >= 0; --kk) {
        cUnit* u = piles[o][t][kk];
        const f32 tx = x + f32(kk - shift) * 3 * px, ty = y + f32(kk - shift) * 2 * py;
        DrawWorldInfoTag(slot, u, tx, ty, m.W, m.T, pileStrength[o][t], cargo[o],
                         t == UNIT_FIGHTER ? pileSupplied[o][t] : -1.0f, kk == 0 ? 0u : 244u);
        u->m_nFlagsA |= 0x20;
      }
      DrawWorldHudIconBackground(x, y, 2 * m.W, 2 * m.T, 1.0f - g_fScreenDim);
      if (IsSkillHighlightingBattles()) AddWorldTutorialSpotlight(x + m.W / 2, y, 0.4f, 1.0f);
      x -= 2 * m.W + spacing;
    }
    x -= m.G;
  }
}

void DrawBattlePanel(cBattle& b, cUnit** armies, i32 n, i32 slot) {
  const i32 marker = b.m_iMarkerSlot;
  if (marker < 0 || marker >= i32(BATTLE_MARKER_COUNT)) return;
  const f32 row = RowPosition(marker);
  if (n > 0) {
    DrawBattleArmyList(armies, n, marker, row, b, slot);
    return;
  }
  ForceBattlesTutorialSkill(slot);
  // Showing the details restarts the clock, which holds off both the fade and ExpireBattleMarkers.
  if (IsBattleDetailsShown()) b.m_nLastActive = Now();
  const f32 p = f32(b.m_nEffectPeriod > 0 ? b.m_nEffectPeriod : 1);
  const f32 e = f32(Now() - b.m_nLastActive);
  // Full for three quarters of the period, then falling in a line to 0: with a period of 8000 ms,
  // 7000 ms gives 0.5.
  const f32 fade = e > 0.75f * p ? 1.0f - (e - 0.75f * p) / (0.25f * p) : 1.0f;
  const f32 bright = (fade > 0 ? fade : 0.0f) * (1.0f - g_fScreenDim);
  f32 sizes[64];
  ComputeDamageFlagSizes(b.m_afValueLost, b.m_afValueDestroyed, sizes);
  const cRowMetrics m = RowMetrics();
  const f32 y = m.Y - m.T / 2 - row * (2 * m.T + m.M);
  f32 x = 0.99f;
  for (i32 pl = 63; pl >= 0; --pl) {
    if (!(b.m_afValueLost[pl] > 0 || b.m_afValueDestroyed[pl] > 0)) continue;
    const f32* col = g_aPlayers[pl].m_afColour;
    const f32 tc[4] = {col[0], col[1], col[2], bright};
    const char* money = FormatWorldMoney(b.m_afValueDestroyed[pl]);
    const f32 textW = QueueWorldRowText(money, x, y, tc, true);
    x -= textW;
    const f32 fw = 0.02f * sizes[pl], fh = fw * Aspect() * 0.66f;
    f32 u0, v0, u1, v1;
    GetFlagSheetUV(i32(g_aPlayers[pl].m_nFlagPicture), &u0, &v0, &u1, &v1);
    // A gently waving flag of 5 x 5 quads.
    const f32 t = f32(Now()) * 0.001f;
    const f32 white[4] = {1, 1, 1, 0.45f * bright};
    // Neighbouring quads ask for the same grid corner and get the same wave, so no cracks open
    // between them. The sideways shift is at most 0.3 * 0.03, under 1 percent of the flag's width.
    auto corner = [&](i32 gx, i32 gy, f32 out[3]) {
      const f32 wave = 0.3f * (std::sin(t * 4.7f + gx * 0.2f + gy * 0.2f) + std::sin(t * 3.0f + gx * 0.2f) +
                               std::sin(t * 7.1f + gy * 0.2f)) / 3.0f;
      out[0] = x - fw + fw * f32(gx) / 5.0f + wave * 0.03f * fw;
      out[1] = y - fh / 2 + fh * f32(gy) / 5.0f + wave * 0.05f * fh;
      out[2] = 0;
    };
    for (i32 gy = 0; gy < 5; ++gy)
      for (i32 gx = 0; gx < 5; ++gx) {
        f32 a[3], bq[3], c[3], d[3];
        corner(gx, gy, a);
        corner(gx + 1, gy, bq);
        corner(gx, gy + 1, c);
        corner(gx + 1, gy + 1, d);
        const f32 ua[2] = {u0 + (u1 - u0) * gx / 5.0f, v0 + (v1 - v0) * gy / 5.0f};
        const f32 ub[2] = {u0 + (u1 - u0) * (gx + 1) / 5.0f, ua[1]};
        const f32 uc[2] = {ua[0], v0 + (v1 - v0) * (gy + 1) / 5.0f};
        const f32 ud[2] = {ub[0], uc[1]};
        QueueQuad(a, bq, c, d, white, white, white, white, ua, ub, uc, ud, Texture(kTextureFlags), 0, 23);
      }
    // Entries run from right to left, so the closing label lands left of the last flag.
    x -= fw + 0.015f;
  }
  const f32 grey[4] = {0.5f, 0.5f, 0.5f, bright};
  QueueWorldRowText("Damage inflicted", x, y, grey, true);
  if (IsBattleDetailsShown() || IsExampleBattlePanelHighlighted()) AddWorldTutorialSpotlightLine(x, y, 0.95f, y, 0.17f);
}
