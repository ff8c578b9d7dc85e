// Air-range rings: the outline of the union of the range circles around the bases a nation's fighters
// or bombers may use, and a small ring around each carrier and airstrip.
#include <algorithm>
#include <cmath>

#include "core/globe_geometry.h"
#include "core/math_random.h"
#include "core/vec3.h"
#include "render/cameras.h"
#include "render/colours.h"
#include "render/line_batches.h"
#include "render/screen_passes.h"
#include "view/globe_effects.h"
#include "world/air_bases.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/unit_types.h"
#include "world/units.h"

// Grows by one for each base or arc left out because an array was full; nothing here resets it.
u32 g_nAirRangeDrops = 0;

namespace {
// A base gets at most one arc from each other base, so 128 bases need no more than 127 arcs.
constexpr u32 kMaxBases = 128, kMaxArcs = 128;
constexpr f32 kTwoPi = 6.2831853f;

// The player must be a valid index. A flicker of 1 gives the local player a factor of 0.6 and
// others 1.0; alpha is scaled along with the colour.
void RingColour(i32 player, f32 out[4]) {
  if (player == g_iLocalPlayer) {
    const f32 k = 0.2f * g_fFlicker + 0.4f;
    for (int j = 0; j < 4; ++j) out[j] = g_vFlickerGreen[j] * k;
  } else {
    const f32 k = 0.4f * g_fFlicker + 0.6f;
    for (int j = 0; j < 4; ++j) out[j] = g_aPlayers[player].m_afColour[j] * k;
  }
}

// The base fade the air-range display keeps per player: the base rings show while it is above 0.
f32 BaseFade(i32 p) { return g_aPlayers[p].m_fSpare; }

bool NearCollected(const f32 (*points)[3], u32 n, const f32 p[3]) {
  // The limit is one kilometre in radians on the globe, measured here as a straight distance
  // between unit vectors.
  for (u32 i = 0; i < n; ++i)
    if (Dist3(points[i], p) < 0.00015707963f) return true;
  return false;
}
}  // namespace

void DrawRangeArc(f32 from, f32 to, const f32 a[3], const f32 b[3], const f32 centre[3], f32 radius, bool,
                  const f32 colour[4], f32 radiusScale, f32 width, i32, i32 segmentsPerTurn) {
  if (g_pGlobeCam == nullptr) return;
  // The count follows the arc's share of a full turn, at least one: a quarter turn at 70 per turn
  // gives 17 segments.
  const i32 n = std::max(1, i32(f32(segmentsPerTurn) * (to - from) / kTwoPi));
  const f32 len = Length3(centre);
  if (!(len > 0.0f)) return;
  // Moves the circle's plane inwards so that its points lie on the unit sphere: with radius 0.6
  // the centre is scaled to length 0.8. The max keeps the root real for a radius above 1. This
  // needs a and b to be unit vectors at right angles to the centre.
  const f32 k = std::sqrt(std::max(0.0f, 1.0f - radius * radius)) / len;
  f32 c[4];
  for (int j = 0; j < 4; ++j) c[j] = colour[j] * (1.0f - g_fScreenDim);
  auto at = [&](f32 t, f32 out[3]) {
    // Angle 0 lies in the direction of b and a quarter turn in that of a.
    for (int j = 0; j < 3; ++j) out[j] = centre[j] * k + (a[j] * std::sin(t) + b[j] * std::cos(t)) * radius;
  };
  f32 p0[3];
  at(from, p0);
  for (i32 i = 0; i < n; ++i) {
    f32 p1[3];
    at(from + (to - from) * f32(i + 1) / f32(n), p1);
    f32 m[3], d[3];
    // The segment's midpoint on the globe of radius 400, as half of 400 times the sum.
    for (int j = 0; j < 3; ++j) m[j] = 200.0f * (p0[j] + p1[j]);
    Sub3(m, g_pGlobeCam->eye, d);
    // Negative means the surface there faces the eye; segments on the far side are skipped.
    if (Dot3(d, m) < 0.0f) {
      f32 q0[3], q1[3];
      Scale3(p0, 400.0f * radiusScale, q0);
      Scale3(p1, 400.0f * radiusScale, q1);
      AddThickLine3D(q0, q1, c, c, 0.25f * width, 0.25f * width);
    }
    // Done for skipped segments too, so the next one starts at the right point.
    Copy3(p0, p1);
  }
}

void DrawAirRangeOutline(u8 player, bool bombers, const f32 colour[4], f32 radiusScale, f32 width, i32 slot) {
  if (player >= PLAYER_COUNT || g_aPlayers[player].m_nKind == PLAYER_NONE || g_pGlobeCam == nullptr) return;
  const f32 R = g_aUnitTypes[bombers ? UNIT_BOMBER : UNIT_FIGHTER].m_fAirRange;
  if (!(R > 0.0f)) return;
  static f32 points[kMaxBases][3];
  u32 n = 0;
  auto collect = [&](const f32 p[3]) {
    // A base at a point already collected adds nothing (two would hide the same half of each other).
    if (NearCollected(points, n, p)) return;
    if (n >= kMaxBases) {
      ++g_nAirRangeDrops;
      return;
    }
    Copy3(points[n++], p);
  };
  for (i32 q = 0; q < i32(PLAYER_COUNT); ++q) {
    if (g_aPlayers[q].m_nKind == PLAYER_NONE) continue;
    const u8 rel = g_aRelations[q][player];
    // The relation is read from the base owner's side towards the player. Own bases come in
    // through RELATION_SELF.
    if (rel != RELATION_ALLIED && rel != RELATION_SELF) continue;
    const cAirBaseLists& l = g_AirBaseLists;
    for (u32 i = 0; i < l.m_anAirstripCount[q]; ++i) collect(l.m_aafAirstrips[l.m_anFirstAirstrip[q] + i]);
    // Carriers extend the range of fighters only.
    if (!bombers)
      for (u32 i = 0; i < l.m_anCarrierCount[q]; ++i) collect(l.m_aafCarriers[l.m_anFirstCarrier[q] + i]);
  }
  // S is just a reference direction: its cross product with a centre gives one tangent, and a
  // second cross product completes the frame.
  const f32 S[3] = {0.1232f, -0.63872f, 0.234342f}, fallback[3] = {1, 0, 0};
  for (u32 ci = 0; ci < n; ++ci) {
    const f32* c = points[ci];
    f32 P[3], d[3];
    Scale3(c, 400.0f, P);
    if (!g_pGlobeCam->IsSphereInFrustum(P, 400.0f * R)) continue;
    Sub3(P, g_pGlobeCam->eye, d);
    NormaliseOrKeep(d, fallback);
    // Drops bases well round the far side. The limit lies past the horizon because a circle can
    // reach into view when its centre does not.
    if (!(Dot3(d, c) < 0.5f)) continue;
    f32 a[3], b[3];
    Cross3(c, S, a);
    NormaliseOrKeep(a, fallback);
    Cross3(c, a, b);
    NormaliseOrKeep(b, fallback);
    f32 starts[kMaxArcs], ends[kMaxArcs];
    u32 arcs = 0;
    i32 depth = 0;
    for (u32 oi = 0; oi < n; ++oi) {
      if (oi == ci) continue;
      const f32* o = points[oi];
      // Two circles of radius R overlap while their centres are less than 2R apart, and t is the
      // cosine of half the hidden arc. At a distance of R, t is 0.5, so 60 degrees are hidden on
      // each side of the direction to the other base.
      const f32 t = AngleBetweenUnitVectors(o, c) / (2.0f * R);
      if (!(t < 1.0f)) continue;
      if (arcs >= kMaxArcs) {
        ++g_nAirRangeDrops;
        continue;
      }
      f32 oc[3];
      Sub3(o, c, oc);
      // Direction of the other base in the frame of a and b, the same frame DrawRangeArc turns in.
      const f32 phi = AngleOfVector2D(Dot3(oc, a), Dot3(oc, b));
      // The last factor widens the flat-plane angle slightly as R grows: 1.021 at R = 0.5.
      const f32 half = std::acos(t) * (0.042f * R + 1.0f);
      f32 s = std::fmod(phi - half, kTwoPi), e = std::fmod(phi + half, kTwoPi);
      // fmod keeps the sign, so negative angles get a full turn added. With phi 0.2 and half 0.5
      // the arc runs from about 5.98 to 0.7; its end is below its start, and depth begins one
      // higher.
      if (s < 0) s += kTwoPi;
      if (e < 0) e += kTwoPi;
      if (e < s) ++depth;  // the arc covers angle 0
      starts[arcs] = s;
      ends[arcs] = e;
      ++arcs;
    }
    if (arcs == 0) {
      DrawRangeArc(0.0f, kTwoPi, a, b, c, R, bombers, colour, radiusScale, width, slot, 70);
      continue;
    }
    // The sweep: every start and end is taken once, in angle order (ties too).
    std::sort(starts, starts + arcs);
    // Sorting the two lists apart loses which end belongs to which start, but the sweep only needs
    // the number of open arcs.
    std::sort(ends, ends + arcs);
    u32 si = 0, ei = 0;
    f32 current = 0.0f;
    while (si < arcs || ei < arcs) {
      // On a tie the start goes first, so depth does not fall to 0 between arcs that touch.
      const bool takeStart = si < arcs && (ei >= arcs || starts[si] <= ends[ei]);
      const f32 at = takeStart ? starts[si] : ends[ei];
      if (takeStart) {
        // With no arc open, the stretch since the last event is outside all other circles and
        // belongs to the outline.
        if (depth == 0 && at > current) DrawRangeArc(current, at, a, b, c, R, bombers, colour, radiusScale, width, slot, 70);
        ++depth;
        ++si;
      } else {
        --depth;
        ++ei;
      }
      current = at;
    }
    // The stretch from the last event to the full turn. An outline running through angle 0 is
    // drawn in two pieces that meet there.
    if (depth <= 0 && current < kTwoPi) DrawRangeArc(current, kTwoPi, a, b, c, R, bombers, colour, radiusScale, width, slot, 70);
  }
}

namespace {
void DrawBaseRing(const f32 c[3], i32 owner, i32 slot) {
  if (owner < 0 || owner >= i32(PLAYER_COUNT) || g_pGlobeCam == nullptr) return;
  // The owner's fade both switches the ring and scales its colour.
  const f32 G = BaseFade(owner);
  if (!(G > 0.0f)) return;
  f32 P[3], d[3];
  Scale3(c, 400.0f, P);
  Sub3(P, g_pGlobeCam->eye, d);
  const f32 fallback[3] = {1, 0, 0};
  NormaliseOrKeep(d, fallback);
  // Brightness by how squarely the base faces the eye: 2.5 when seen head-on, 1 at a cosine of
  // -0.5, and nothing from -1/6 onwards, so rings fade out before the horizon.
  const f32 e = -3.0f * Dot3(c, d) - 0.5f;
  if (!(e > 0.0f)) return;
  f32 a[3], b[3], colour[4];
  MakeTangentFrameTilted(c, a, b);
  RingColour(owner, colour);
  for (f32& x : colour) x *= e * G;
  // The small fixed radius needs only ten segments for a full turn.
  DrawRangeArc(0.0f, kTwoPi, a, b, c, 0.01f, false, colour, 1.0f, 1.0f, slot, 10);
}
}  // namespace

void DrawCarrierBaseRings(i32 slot) {
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_nType == UNIT_CARRIER) DrawBaseRing(u->m_afPosition, u->m_nOwner, slot);
  }
}

void DrawAirstripBaseRings(i32 slot) {
  FOR_EACH_FACILITY(f) {
    // The owner test here skips bases out of play; DrawBaseRing also rejects owners outside the
    // player range.
    if (f->m_nType == FACILITY_AIRBASE && f->m_nOwner != OWNER_OUT_OF_PLAY) DrawBaseRing(f->m_afPosition, f->m_nOwner, slot);
  }
}

void UpdateAirRangeRings(i32 slot) {
  for (i32 p = 0; p < i32(PLAYER_COUNT); ++p) {
    if (g_aPlayers[p].m_nKind == PLAYER_NONE) continue;
    f32 colour[4];
    RingColour(p, colour);
    // The tutorial's widened, pulsing outlines come with its skills; the outlines are drawn plain.
    if (g_aPlayers[p].m_fFighterRangeFade > 0.0f) {
      f32 c[4];
      // Scales a copy, so the fighter fade does not carry over into the bomber outline below.
      for (int j = 0; j < 4; ++j) c[j] = colour[j] * g_aPlayers[p].m_fFighterRangeFade;
      DrawAirRangeOutline(u8(p), false, c, 1.0f, 1.0f, slot);
    }
    if (g_aPlayers[p].m_fBomberRangeFade > 0.0f) {
      f32 c[4];
      for (int j = 0; j < 4; ++j) c[j] = colour[j] * g_aPlayers[p].m_fBomberRangeFade;
      DrawAirRangeOutline(u8(p), true, c, 1.0f, 1.0f, slot);
    }
  }
  // Called once, outside the player loop, because these walk all units and facilities and take
  // colour and fade from each owner.
  DrawCarrierBaseRings(slot);
  DrawAirstripBaseRings(slot);
}
