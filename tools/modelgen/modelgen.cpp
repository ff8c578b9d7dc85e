// The model generator: the seven vehicle and ship models, the 500-soldier model and the 26 infantry
// frames, built from low-poly solids and written as "kmd" files, then read back through the game's own
// reader and checked: counts, winding, no zero-area triangle, sizes, facing, and for the infantry the
// soldier layout that the close-ups' strength rule relies on.
//
// Conventions: 1 unit = 1 m; +y forward, +z up, +x = forward x up: the left side, as a close-up camera
// looking forward shows it (its screen right is up x forward), so a ship's starboard is -x. Vehicles and
// soldiers stand on z = 0, ships float at z = 0 with little hull below, aircraft are centred.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "tools/modelgen/model_shapes.h"
#include "view/meshes.h"
#include "view/model_files.h"

using namespace modelgen;

namespace {

constexpr f64 kPi = 3.14159265358979;
constexpr int kSquadSoldiers = 25;

// ---- ships ----

// A hull from the stern at y0 to the bow at y1: a straight body, then a bow that narrows to a stem.
void AddHull(cMeshBuilder& b, f64 length, f64 beam, f64 keelZ, f64 deckZ, f64 bowFraction, f64 sternBeam) {
  const f64 y0 = -length / 2, y1 = length / 2, yb = y1 - length * bowFraction;
  const f64 h = deckZ - keelZ, zc = (deckZ + keelZ) / 2;
  // The body: narrower at the keel than at the deck (a lower block and an upper one).
  const f64 zm = keelZ + h * 0.35;
  b.AddBlock({sVec{-beam * 0.32, y0 + 2, keelZ}, {beam * 0.32, y0 + 2, keelZ}, {beam * 0.36, yb, keelZ},
              {-beam * 0.36, yb, keelZ}, {-sternBeam / 2, y0, zm}, {sternBeam / 2, y0, zm}, {beam / 2, yb, zm},
              {-beam / 2, yb, zm}});
  b.AddBlock({sVec{-sternBeam / 2, y0, zm}, {sternBeam / 2, y0, zm}, {beam / 2, yb, zm}, {-beam / 2, yb, zm},
              {-sternBeam / 2, y0, deckZ}, {sternBeam / 2, y0, deckZ}, {beam / 2, yb, deckZ},
              {-beam / 2, yb, deckZ}});
  // The bow: the deck edge runs to a narrow stem that rakes forward.
  b.AddBlock({sVec{-beam * 0.36, yb, keelZ}, {beam * 0.36, yb, keelZ}, {beam * 0.02, y1 - length * 0.03, keelZ},
              {-beam * 0.02, y1 - length * 0.03, keelZ}, {-beam / 2, yb, deckZ}, {beam / 2, yb, deckZ},
              {beam * 0.03, y1, deckZ + h * 0.1}, {-beam * 0.03, y1, deckZ + h * 0.1}});
  (void)zc;
}

cMeshBuilder Carrier() {
  cMeshBuilder b;
  AddHull(b, 290, 38, -3, 13, 0.16, 30);
  // The flight deck overhangs the hull, wider to port (+x) where the angled deck runs.
  b.AddBlock({sVec{-20, -150, 13}, {24, -150, 13}, {8, 145, 13}, {-20, 128, 13}, {-20, -150, 15}, {24, -150, 15},
              {8, 145, 15}, {-20, 128, 15}});
  // The island on the starboard side (-x), with its mast and radar.
  b.AddBox({-17, 18, 24}, {8, 34, 18});
  b.AddBox({-17, 22, 36}, {6, 16, 6});
  b.AddPrism({-17, 24, 39}, {-17, 24, 52}, 0.8, 0.4, 6);
  b.AddBox({-17, 24, 48}, {7, 1.2, 1.5});
  // Aircraft parked on deck.
  for (int k = 0; k < 6; ++k) b.AddTaper(-120 + k * 22, -108 + k * 22, 9, 1.5, 2, 1.0, -14, 16, 16);
  return b;
}

cMeshBuilder Frigate() {
  cMeshBuilder b;
  AddHull(b, 130, 15, -2.5, 6, 0.22, 11);
  b.AddBox({0, -8, 9}, {11, 34, 6});    // superstructure
  b.AddBox({0, 6, 14}, {8, 10, 4});     // bridge
  b.AddBox({0, -14, 14}, {3.5, 5, 6});  // funnel
  b.AddPrism({0, 2, 16}, {0, 2, 30}, 0.6, 0.25, 6);  // mast
  b.AddBox({0, 2, 26}, {6, 0.8, 0.8});               // yard
  // Forward gun: turret and barrel pointing ahead.
  b.AddTaper(24, 32, 5, 2.6, 3.4, 2.0, 0, 7.3, 7.3);
  b.AddPrism({0, 31, 7.6}, {0, 40, 7.9}, 0.25, 0.2, 6);
  // Missile box aft of the funnel, helicopter hangar at the stern.
  b.AddBox({0, -30, 8}, {8, 8, 4});
  b.AddBox({0, -44, 8.5}, {10, 10, 5});
  return b;
}

cMeshBuilder Transport() {
  cMeshBuilder b;
  AddHull(b, 140, 21, -3, 8, 0.18, 18);
  // Bridge house aft, funnel behind it.
  b.AddBox({0, -52, 14}, {18, 12, 12});
  b.AddBox({0, -50, 21.5}, {20, 6, 3});
  b.AddBox({0, -60, 19}, {4, 5, 10});
  // Container stacks on the deck, in four bays, stepped in height.
  for (int bay = 0; bay < 4; ++bay) {
    const f64 y = -30 + bay * 21;
    const f64 h = 5 + (bay % 2) * 2.6;
    b.AddBox({-4.6, y, 8 + h / 2}, {8.6, 18, h});
    b.AddBox({4.6, y, 8 + (h - 2.6 * (bay == 2)) / 2}, {8.6, 18, h - 2.6 * (bay == 2)});
  }
  // A crane on the forward bay.
  b.AddPrism({0, 48, 8}, {0, 48, 18}, 0.7, 0.5, 6);
  b.AddPrism({0, 48, 17}, {7, 40, 20}, 0.4, 0.3, 4);
  return b;
}

// ---- land vehicles ----

cMeshBuilder Tank() {
  cMeshBuilder b;
  // Tracks on both sides, the hull between them with a sloped front.
  for (f64 side : {-1.35, 1.35}) b.AddTaper(-3.3, 3.3, 0.75, 0.9, 0.75, 0.6, side, 0.45, 0.55);
  b.AddBlock({sVec{-1.7, -3.4, 0.45}, {1.7, -3.4, 0.45}, {1.7, 3.0, 0.45}, {-1.7, 3.0, 0.45}, {-1.7, -3.4, 1.55},
              {1.7, -3.4, 1.55}, {1.7, 2.0, 1.55}, {-1.7, 2.0, 1.55}});
  // Turret and gun pointing ahead; a hatch on the right (-x) and a box on the left so the turret is not
  // symmetric.
  b.AddBlock({sVec{-1.3, -1.6, 1.55}, {1.3, -1.6, 1.55}, {1.1, 1.2, 1.55}, {-1.1, 1.2, 1.55}, {-1.1, -1.4, 2.25},
              {1.1, -1.4, 2.25}, {0.8, 0.8, 2.25}, {-0.8, 0.8, 2.25}});
  b.AddPrism({0, 1.0, 1.9}, {0, 4.6, 1.95}, 0.14, 0.11, 6);
  b.AddPrism({-0.5, -0.6, 2.25}, {-0.5, -0.6, 2.45}, 0.32, 0.28, 6);
  b.AddBox({1.4, -1.0, 1.95}, {0.4, 1.2, 0.5});
  return b;
}

cMeshBuilder NukeLauncher() {
  cMeshBuilder b;
  // Chassis, cab ahead, four axles of wheels.
  b.AddBox({0, -1.0, 1.3}, {2.6, 10.0, 0.8});
  b.AddTaper(4.0, 6.9, 2.6, 2.2, 2.3, 1.5, 0, 1.9, 2.05);
  for (f64 y : {-4.8, -3.2, 2.0, 4.6})
    for (f64 x : {-1.15, 1.15}) b.AddPrism({x - 0.25, y, 0.55}, {x + 0.25, y, 0.55}, 0.55, 0.55, 8);
  // The erector frame and the missile lying on it, its nose forward over the cab.
  b.AddBox({0, -1.5, 1.95}, {1.8, 9.0, 0.5});
  b.AddPrism({0, -6.8, 2.8}, {0, 3.6, 2.8}, 0.55, 0.55, 8);
  b.AddPrism({0, 3.6, 2.8}, {0, 5.8, 2.8}, 0.55, 0, 8);
  for (f64 x : {-0.6, 0.6}) b.AddTaper(-6.8, -5.6, 0.1, 1.6, 0.1, 0.2, x, 2.8, 2.8);
  return b;
}

// ---- aircraft ----

cMeshBuilder Fighter() {
  cMeshBuilder b;
  b.AddPrism({0, -7.5, 0}, {0, 4.5, 0}, 0.7, 0.85, 8);  // fuselage
  b.AddPrism({0, 4.5, 0}, {0, 8.5, -0.1}, 0.85, 0, 8);  // nose
  b.AddTaper(1.0, 3.6, 0.9, 0.8, 0.7, 0.6, 0, 0.75, 0.7);  // canopy
  // Delta wings: a thin slab from the root chord to the tip on each side.
  for (f64 s : {-1.0, 1.0})
    b.AddBlock({sVec{s * 0.6, -6.5, -0.12}, {s * 0.6, 1.5, -0.12}, {s * 5.2, -4.6, -0.08}, {s * 5.2, -6.2, -0.08},
                {s * 0.6, -6.5, 0.12}, {s * 0.6, 1.5, 0.12}, {s * 5.2, -4.6, 0.06}, {s * 5.2, -6.2, 0.06}});
  // Tail fin and the engine nozzle.
  b.AddBlock({sVec{-0.08, -7.5, 0.5}, {0.08, -7.5, 0.5}, {0.08, -4.5, 0.5}, {-0.08, -4.5, 0.5},
              {-0.05, -8.0, 3.0}, {0.05, -8.0, 3.0}, {0.05, -6.8, 3.0}, {-0.05, -6.8, 3.0}});
  b.AddPrism({0, -8.0, 0}, {0, -7.5, 0}, 0.55, 0.7, 8);
  return b;
}

cMeshBuilder Bomber() {
  cMeshBuilder b;
  b.AddPrism({0, -14, 0.3}, {0, 11, 0}, 1.2, 1.7, 8);
  b.AddPrism({0, 11, 0}, {0, 15, -0.4}, 1.7, 0, 8);
  // Swept wings, 40 m from tip to tip.
  for (f64 s : {-1.0, 1.0}) {
    b.AddBlock({sVec{s * 1.2, -3, -0.3}, {s * 1.2, 5, -0.3}, {s * 20, -7, -0.2}, {s * 20, -9.5, -0.2},
                {s * 1.2, -3, 0.35}, {s * 1.2, 5, 0.35}, {s * 20, -7, 0.0}, {s * 20, -9.5, 0.0}});
    // Two engines under each wing.
    for (f64 x : {6.5, 12.5}) {
      const f64 y = 2.2 - x * 0.42;
      b.AddPrism({s * x, y - 2.5, -1.1}, {s * x, y + 2.0, -1.1}, 0.55, 0.7, 8);
    }
    // Tail planes.
    b.AddBlock({sVec{s * 0.8, -14.5, 0.2}, {s * 0.8, -11, 0.2}, {s * 7, -15, 0.3}, {s * 7, -16.2, 0.3},
                {s * 0.8, -14.5, 0.45}, {s * 0.8, -11, 0.45}, {s * 7, -15, 0.4}, {s * 7, -16.2, 0.4}});
  }
  b.AddBlock({sVec{-0.12, -14.5, 1.0}, {0.12, -14.5, 1.0}, {0.12, -10, 1.0}, {-0.12, -10, 1.0},
              {-0.08, -16.5, 6.5}, {0.08, -16.5, 6.5}, {0.08, -14.5, 6.5}, {-0.08, -14.5, 6.5}});
  return b;
}

// ---- soldiers ----

enum ePose { POSE_IDLE, POSE_WALK, POSE_RUN, POSE_CRAWL, POSE_FIRING };

// One soldier at the origin facing +y, in a pose at a phase (radians). Every pose has the same parts,
// so every soldier has the same triangle count.
cMeshBuilder Soldier(ePose pose, f64 phase) {
  cMeshBuilder b;
  const f64 s = std::sin(phase);
  f64 legSwing = 0, armSwing = 0, lean = 0, armRaise = 0;
  switch (pose) {
    case POSE_IDLE: armSwing = 0.05 * s; break;
    case POSE_WALK: legSwing = 0.42 * s; armSwing = -0.35 * s; break;
    case POSE_RUN: legSwing = 0.8 * s; armSwing = -0.7 * s; lean = 0.3; break;
    case POSE_FIRING: armRaise = 1.45; legSwing = 0.25; break;
    case POSE_CRAWL: legSwing = 0.3 * s; armSwing = -0.3 * s; armRaise = 1.45; break;
  }
  // The body is built standing; the crawl then tips the upper body forward onto hands and knees.
  const sVec hip{0, 0, 0.95};
  sFrame body = RotateX(-lean, hip);  // leaning forward: the top goes towards +y
  cMeshBuilder upper;
  upper.AddBox({0, 0, hip.z + 0.3}, {0.38, 0.22, 0.6});     // torso
  upper.AddBox({0, 0.01, hip.z + 0.72}, {0.2, 0.22, 0.22});  // head
  upper.AddBox({0.05, 0.02, hip.z + 0.86}, {0.26, 0.28, 0.07});  // helmet brim
  cMeshBuilder arms;
  for (int k = 0; k < 2; ++k) {
    const f64 side = k == 0 ? -1 : 1;
    const sVec shoulder{side * 0.25, 0, hip.z + 0.55};
    const f64 swing = (k == 0 ? armSwing : -armSwing) + armRaise;
    arms.AddBox({shoulder.x, 0, shoulder.z - 0.28}, {0.1, 0.1, 0.58}, RotateX(swing, shoulder));
  }
  // The rifle: slung across the chest, or at the right shoulder (-x) pointing ahead when firing.
  if (pose == POSE_FIRING)
    arms.AddBox({-0.12, 0.35, hip.z + 0.5}, {0.06, 0.95, 0.08});
  else
    arms.AddBox({-0.05, 0.16, hip.z + 0.3}, {0.06, 0.08, 0.9}, RotateY(-0.6, {-0.05, 0.16, hip.z + 0.3}));
  cMeshBuilder legs;
  for (int k = 0; k < 2; ++k) {
    const f64 side = k == 0 ? -1 : 1;
    const f64 swing = k == 0 ? legSwing : -legSwing;
    const sVec top{side * 0.1, 0, hip.z};
    legs.AddBox({top.x, 0, hip.z / 2 + 0.02}, {0.14, 0.16, hip.z - 0.04}, RotateX(pose == POSE_FIRING && k == 0 ? -swing : swing, top));
  }
  if (pose == POSE_CRAWL) {
    // On hands and knees: the upper body lies forward (about the hip), the thighs hang down to the
    // knees and the arms reach down to the ground; the whole figure sits low.
    const sFrame tip = Translate({0, 0.0, -0.5}).Then(RotateX(-1.45, hip));
    b.Append(upper, tip);
    b.Append(arms, tip);
    cMeshBuilder thighs;
    for (int k = 0; k < 2; ++k) {
      const f64 side = k == 0 ? -1 : 1;
      const sVec top{side * 0.12, 0, hip.z};
      thighs.AddBox({top.x, 0, hip.z / 2 + 0.02}, {0.14, 0.16, hip.z - 0.04},
                    RotateX(-1.1 + (k == 0 ? legSwing : -legSwing), top));
    }
    b.Append(thighs, Translate({0, 0.0, -0.5}));
  } else {
    b.Append(upper, body);
    b.Append(arms, body);
    b.Append(legs);
  }
  // Feet on the ground: the lowest point of the pose touches z = 0.
  f64 low = 1e30;
  for (const sVec& p : b.m_aPositions) low = std::min(low, p.z);
  for (sVec& p : b.m_aPositions) p.z -= low;
  return b;
}

struct sSoldierPlace {
  f64 x, y, phase;
};

// The 25 places of a squad: a 5 x 5 block, 1.1 m apart sideways and 0.5 m front to back, a little
// jittered, sorted from the centre outwards, each with its own phase.
std::vector<sSoldierPlace> SquadPlaces(u32 seed) {
  std::vector<sSoldierPlace> places;
  u32 h = seed;
  auto next = [&h]() {
    h = h * 1664525u + 1013904223u;
    return f64((h >> 8) & 0xFFFF) / 65535.0;
  };
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) {
      const f64 jx = (next() - 0.5) * 0.2, jy = (next() - 0.5) * 0.16;
      places.push_back({(c - 2) * 1.1 + jx, (r - 2) * 0.5 + jy, next() * 2 * kPi});
    }
  std::stable_sort(places.begin(), places.end(), [](const sSoldierPlace& a, const sSoldierPlace& b) {
    return a.x * a.x + a.y * a.y * 2.5 < b.x * b.x + b.y * b.y * 2.5;
  });
  return places;
}

cMeshBuilder Squad(ePose pose, int frame) {
  cMeshBuilder b;
  for (const sSoldierPlace& p : SquadPlaces(20240611u)) {
    const f64 phase = p.phase + 2 * kPi * frame / 8.0;
    b.Append(Soldier(pose, phase), Translate({p.x, p.y, 0}));
  }
  return b;
}

cMeshBuilder Infantry500() {
  cMeshBuilder b;
  const cMeshBuilder squad = Squad(POSE_IDLE, 0);
  for (int k = 0; k < 20; ++k) b.Append(squad, Translate({(k % 5 - 2) * 6.0, (k / 5 - 1.5) * 4.5, 0}));
  return b;
}

// ---- writing and checking ----

struct sModelSpec {
  const char* name;
  char kind;      // 's' ship, 'v' vehicle, 'a' aircraft, 'i' infantry
  f64 size;       // the length (span for 'A'), m
  bool spanIsSize;
};

void Centre(cMeshBuilder& b) {
  sVec lo = b.m_aPositions[0], hi = lo;
  for (const sVec& p : b.m_aPositions) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  const sVec c = (lo + hi) * 0.5;
  for (sVec& p : b.m_aPositions) p = p - c;
}

std::vector<u8> EncodeKmd(const cMeshBuilder& b) {
  const u32 v = u32(b.m_aPositions.size()), n = u32(b.m_aIndices.size());
  std::vector<u8> out(KmdFileBytes(v, n, false));
  PutU32(out.data(), v);
  PutU32(out.data() + 4, n);
  out[8] = 0;
  for (u32 i = 0; i < v; ++i) {
    PutF32(out.data() + 9 + 12 * i, f32(b.m_aPositions[i].x));
    PutF32(out.data() + 13 + 12 * i, f32(b.m_aPositions[i].y));
    PutF32(out.data() + 17 + 12 * i, f32(b.m_aPositions[i].z));
  }
  for (u32 i = 0; i < n; ++i) PutU16(out.data() + 9 + 12 * v + 2 * i, u16(b.m_aIndices[i]));
  return out;
}

int g_nFailures = 0;
void Fail(const char* model, const std::string& why) {
  std::fprintf(stderr, "modelgen: model %s: %s\n", model, why.c_str());
  ++g_nFailures;
}

struct sBounds {
  f64 lo[3], hi[3];
};
sBounds BoundsOf(const cModel& m, u32 firstIndex = 0, u32 indexCount = 0xFFFFFFFFu) {
  sBounds b{{1e30, 1e30, 1e30}, {-1e30, -1e30, -1e30}};
  const u32 end = std::min<u64>(u64(firstIndex) + indexCount, m.m_nIndexCount);
  for (u32 i = firstIndex; i < end; ++i)
    for (int j = 0; j < 3; ++j) {
      const f64 p = m.m_pPositions[3 * m.m_pIndices[i] + j];
      b.lo[j] = std::min(b.lo[j], p);
      b.hi[j] = std::max(b.hi[j], p);
    }
  return b;
}

// Winding and area: the signed volume of a closed model is positive when its triangles face outward;
// each part is closed, so the sum over the model is the sum of the parts' volumes.
void CheckTriangles(const char* name, const cModel& m) {
  f64 volume = 0;
  for (u32 t = 0; t < m.m_nIndexCount; t += 3) {
    const f32* a = m.m_pPositions + 3 * m.m_pIndices[t];
    const f32* b = m.m_pPositions + 3 * m.m_pIndices[t + 1];
    const f32* c = m.m_pPositions + 3 * m.m_pIndices[t + 2];
    const sVec A{a[0], a[1], a[2]}, B{b[0], b[1], b[2]}, C{c[0], c[1], c[2]};
    const sVec n = Cross(B - A, C - A);
    if (Length(n) < 1e-7) {
      Fail(name, "triangle " + std::to_string(t / 3) + " has no area");
      return;
    }
    volume += Dot(A, Cross(B, C)) / 6.0;
  }
  if (!(volume > 0)) Fail(name, "triangles are wound inward (signed volume " + std::to_string(volume) + ")");
}

void CheckShape(const sModelSpec& spec, const cModel& m) {
  const sBounds b = BoundsOf(m);
  const f64 ex = b.hi[0] - b.lo[0], ey = b.hi[1] - b.lo[1], ez = b.hi[2] - b.lo[2];
  const f64 size = spec.spanIsSize ? ex : ey;
  if (spec.size > 0 && std::fabs(size - spec.size) > spec.size * 0.05)
    Fail(spec.name, "is " + std::to_string(size) + " m, not about " + std::to_string(spec.size) + " m");
  switch (spec.kind) {
    case 's':
      if (b.lo[2] > 0 || b.lo[2] < -0.25 * ez) Fail(spec.name, "does not float at z = 0 with little hull below");
      if (ey < 3 * ex) Fail(spec.name, "is not long along +y");
      break;
    case 'v':
    case 'i':
      if (std::fabs(b.lo[2]) > 0.02) Fail(spec.name, "does not stand on z = 0");
      break;
    case 'a':
      for (int j = 0; j < 3; ++j)
        if (std::fabs(b.lo[j] + b.hi[j]) > 0.02) Fail(spec.name, "is not centred");
      break;
  }
  // Facing: the front (+y) tenth of a ship or vehicle is narrower than its rear tenth; aircraft have their
  // nose (the forward-most point) on the centre line.
  if (spec.kind == 's' || spec.kind == 'v' || spec.kind == 'a') {
    f64 frontWidth = 0, backWidth = 0, noseY = -1e30, noseX = 0;
    for (u32 i = 0; i < m.m_nVertexCount; ++i) {
      const f64 x = m.m_pPositions[3 * i], y = m.m_pPositions[3 * i + 1];
      if (y > b.hi[1] - ey * 0.1) frontWidth = std::max(frontWidth, std::fabs(x));
      if (y < b.lo[1] + ey * 0.1) backWidth = std::max(backWidth, std::fabs(x));
      if (y > noseY) {
        noseY = y;
        noseX = x;
      }
    }
    if (spec.kind == 'a' ? std::fabs(noseX) > 0.3 : frontWidth >= backWidth)
      Fail(spec.name, "does not face +y");
  }
  // Sides: a carrier's island, its highest part, stands to starboard (-x); at +x the close-ups would show
  // it mirrored.
  if (std::strcmp(spec.name, "carrier") == 0) {
    f64 topZ = -1e30, topX = 0;
    for (u32 i = 0; i < m.m_nVertexCount; ++i)
      if (m.m_pPositions[3 * i + 2] > topZ) topZ = m.m_pPositions[3 * i + 2], topX = m.m_pPositions[3 * i];
    if (!(topX < 0)) Fail(spec.name, "has its island to port (+x), not to starboard (-x)");
  }
}

// The infantry frames: 25 soldiers of one triangle count, the first in the middle and the last at the
// edge, the same in every frame, and k/25 of the frame draws exactly k whole soldiers under the close-ups'
// count rule (truncated percentage, then whole triangles).
void CheckSquad(const char* name, const cModel& m, u32 trianglesPerFrame, u32 soldierTriangles,
                const std::vector<sSoldierPlace>& places) {
  if (m.m_nIndexCount != trianglesPerFrame * 3) {
    Fail(name, "has " + std::to_string(m.m_nIndexCount / 3) + " triangles, not the frames' " +
                   std::to_string(trianglesPerFrame));
    return;
  }
  if (soldierTriangles * kSquadSoldiers != trianglesPerFrame) Fail(name, "soldiers differ in triangle count");
  for (int k = 0; k <= kSquadSoldiers; ++k) {
    const f32 fraction = InfantrySquadDrawFraction(f32(k) / 25.0f);
    if (MeshDrawIndexCount(m.m_nIndexCount, fraction) != u32(k) * soldierTriangles * 3)
      Fail(name, "strength " + std::to_string(k) + "/25 does not draw " + std::to_string(k) + " whole soldiers");
  }
  const sBounds all = BoundsOf(m);
  if (all.lo[0] < -3 || all.hi[0] > 3 || all.lo[1] < -2 || all.hi[1] > 2)
    Fail(name, "does not fit its 6 x 4 m battle slot (x " + std::to_string(all.lo[0]) + " to " +
                   std::to_string(all.hi[0]) + ", y " + std::to_string(all.lo[1]) + " to " + std::to_string(all.hi[1]) + ")");
  for (int s = 0; s < kSquadSoldiers; ++s) {
    const sBounds b = BoundsOf(m, u32(s) * soldierTriangles * 3, soldierTriangles * 3);
    const f64 cx = (b.lo[0] + b.hi[0]) / 2, cy = (b.lo[1] + b.hi[1]) / 2;
    if (std::fabs(cx - places[s].x) > 0.6 || std::fabs(cy - places[s].y) > 0.6)
      Fail(name, "soldier " + std::to_string(s) + " is not at its place");
  }
}

bool WriteFile(const std::string& path, const std::vector<u8>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: telvaro_modelgen <Models folder>\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const std::string folder = argv[1];
  const std::vector<sSoldierPlace> places = SquadPlaces(20240611u);
  const u32 soldierTriangles = Soldier(POSE_IDLE, 0).TriangleCount();
  const u32 frameTriangles = soldierTriangles * kSquadSoldiers;
  u64 totalTriangles = 0;
  for (u32 k = 0; k < MODEL_COUNT; ++k) {
    const char* name = g_apszModelNames[k];
    cMeshBuilder b;
    sModelSpec spec{name, 'i', 0, false};
    const std::string n = name;
    if (n == "carrier") b = Carrier(), spec = {name, 's', 300, false};
    else if (n == "frigate") b = Frigate(), spec = {name, 's', 130, false};
    else if (n == "transport") b = Transport(), spec = {name, 's', 140, false};
    else if (n == "tank") b = Tank(), spec = {name, 'v', 8, false};
    else if (n == "nukelauncher") b = NukeLauncher(), spec = {name, 'v', 14, false};
    else if (n == "fighter") b = Fighter(), spec = {name, 'a', 16, false};
    else if (n == "bomber") b = Bomber(), spec = {name, 'a', 40, true};
    else if (n == "infantry500") b = Infantry500();
    else if (n == "infantry_idle") b = Squad(POSE_IDLE, 0);
    else if (n == "infantry_firing") b = Squad(POSE_FIRING, 0);
    else if (n.rfind("infantry_walk_", 0) == 0) b = Squad(POSE_WALK, std::atoi(name + 14) - 1);
    else if (n.rfind("infantry_run_", 0) == 0) b = Squad(POSE_RUN, std::atoi(name + 13) - 1);
    else if (n.rfind("infantry_crawling_", 0) == 0) b = Squad(POSE_CRAWL, std::atoi(name + 18) - 1);
    if (spec.kind == 'a') Centre(b);
    if (b.m_aPositions.size() > MODEL_MAX_VERTICES) {
      Fail(name, "has more than 65536 vertices");
      continue;
    }
    const std::string path = folder + "/" + name + ".kmd";
    const std::vector<u8> bytes = EncodeKmd(b);
    if (!WriteFile(path, bytes)) {
      Fail(name, "could not be written to " + path);
      continue;
    }
    // Read back through the game's reader.
    cModel model;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const bool read = f != nullptr && model.ReadKmd(f, bytes.size());
    if (f != nullptr) std::fclose(f);
    if (!read || model.m_nVertexCount != b.m_aPositions.size() || model.m_nIndexCount != b.m_aIndices.size()) {
      Fail(name, "does not read back through the game's model reader");
      continue;
    }
    CheckTriangles(name, model);
    CheckShape(spec, model);
    if (k >= MODEL_FIRST_INFANTRY_FRAME) CheckSquad(name, model, frameTriangles, soldierTriangles, places);
    totalTriangles += model.m_nIndexCount / 3;
    std::printf("modelgen: %-20s %6u vertices %6u triangles\n", name, model.m_nVertexCount, model.m_nIndexCount / 3);
  }
  const f64 ms = std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (g_nFailures > 0) {
    std::fprintf(stderr, "modelgen: %d check(s) failed\n", g_nFailures);
    return 1;
  }
  std::printf("modelgen: 34 models, %llu triangles (%.0f ms)\n", (unsigned long long)totalTriangles, ms);
  return 0;
}
