// Flight tracks: closed circuits of straight segments and circular arcs on which aircraft fly in a
// close-up: three battle circuits and the patrol circuit (the same as battle circuit C).
#include "view/flight_tracks.h"

#include <cmath>

namespace {
// Turns a table of points and arcs into closed curves that can be sampled by the distance flown.
// InitTrackPaths has to run first: it cuts the table at its sentinels and measures each lap.
// GetPointAtDistance then lets Walk go from element to element, using up the distance, and walks
// again from the element found to see how the curve bends. ComputeLength, Walk and
// GetPointAtDistance each work out what an element adds to the lap, so a change to that rule has
// to be made in all three.
const cTrackPoint kTrackPoints[] = {
    // Battle track A (45 elements).
    {0.7668f, -0.6803f, 0.0f, 0.0f, 0.0f},
    {0.6435f, -0.5296f, 0.1947f, 2.4555f, 1.4647f},
    {0.8371f, -0.5090f, 0.0f, 0.0f, 0.0f},
    {0.8120f, -0.2734f, 0.0f, 0.0f, 0.0f},
    {0.6418f, -0.2915f, 0.1712f, 1.4647f, 0.3601f},
    {0.7021f, -0.1313f, 0.0f, 0.0f, 0.0f},
    {0.4813f, -0.0482f, 0.0f, 0.0f, 0.0f},
    {0.4361f, -0.1683f, 0.1284f, 0.3601f, 0.0379f},
    {0.4410f, -0.0400f, 0.0f, 0.0f, 0.0f},
    {-0.2219f, -0.0149f, 0.0f, 0.0f, 0.0f},
    {-0.2177f, 0.0973f, 0.1122f, 3.1795f, 3.5608f},
    {-0.2634f, -0.0052f, 0.0f, 0.0f, 0.0f},
    {-0.4274f, 0.0679f, 0.0f, 0.0f, 0.0f},
    {-0.3861f, 0.1605f, 0.1014f, 3.5608f, 4.0119f},
    {-0.4636f, 0.0951f, 0.0f, 0.0f, 0.0f},
    {-0.7325f, 0.4141f, 0.0f, 0.0f, 0.0f},
    {-0.5865f, 0.5372f, 0.1910f, 4.0119f, 5.1602f},
    {-0.7586f, 0.6198f, 0.0f, 0.0f, 0.0f},
    {-0.6784f, 0.7869f, 0.0f, 0.0f, 0.0f},
    {-0.5619f, 0.7310f, 0.1292f, 5.1602f, 6.1896f},
    {-0.5740f, 0.8596f, 0.0f, 0.0f, 0.0f},
    {-0.3542f, 0.8802f, 0.0f, 0.0f, 0.0f},
    {-0.3419f, 0.7490f, 0.1318f, 6.1896f, 6.8170f},
    {-0.2748f, 0.8625f, 0.0f, 0.0f, 0.0f},
    {-0.0612f, 0.7362f, 0.0f, 0.0f, 0.0f},
    {-0.1332f, 0.6143f, 0.1416f, 0.5338f, 1.4645f},
    {0.0076f, 0.6293f, 0.0f, 0.0f, 0.0f},
    {0.0289f, 0.4299f, 0.0f, 0.0f, 0.0f},
    {-0.0766f, 0.4186f, 0.1060f, 1.4645f, 1.6797f},
    {0.0288f, 0.4071f, 0.0f, 0.0f, 0.0f},
    {-0.0033f, 0.1131f, 0.0f, 0.0f, 0.0f},
    {0.1449f, 0.0969f, 0.1491f, 4.8213f, 4.5776f},
    {-0.0028f, 0.0769f, 0.0f, 0.0f, 0.0f},
    {0.0348f, -0.2006f, 0.0f, 0.0f, 0.0f},
    {-0.0846f, -0.2168f, 0.1205f, 1.4360f, 1.8707f},
    {0.0305f, -0.2523f, 0.0f, 0.0f, 0.0f},
    {-0.0328f, -0.4571f, 0.0f, 0.0f, 0.0f},
    {0.0725f, -0.4897f, 0.1103f, 5.0123f, 4.5262f},
    {-0.0358f, -0.5101f, 0.0f, 0.0f, 0.0f},
    {-0.0079f, -0.6585f, 0.0f, 0.0f, 0.0f},
    {0.0870f, -0.6406f, 0.0966f, 4.5262f, 3.7017f},
    {0.0357f, -0.7224f, 0.0f, 0.0f, 0.0f},
    {0.2823f, -0.8770f, 0.0f, 0.0f, 0.0f},
    {0.4030f, -0.6846f, 0.2271f, 3.7017f, 2.4555f},
    {0.5469f, -0.8604f, 0.0f, 0.0f, 0.0f},
    {-99999.9f, 0, 0, 0, 0},
    // Battle track B (12 elements).
    {0.6262f, -0.4872f, 0.0f, 0.0f, 0.0f},
    {0.5788f, -0.4158f, 0.0857f, 2.5559f, 1.5297f},
    {0.6644f, -0.4123f, 0.0f, 0.0f, 0.0f},
    {0.6412f, 0.1519f, 0.0f, 0.0f, 0.0f},
    {0.3914f, 0.1417f, 0.2500f, 1.5297f, -0.1697f},
    {0.3492f, 0.3881f, 0.0f, 0.0f, 0.0f},
    {0.1783f, 0.3588f, 0.0f, 0.0f, 0.0f},
    {0.2206f, 0.1124f, 0.2500f, 6.1135f, 4.2430f},
    {-0.0024f, -0.0007f, 0.0f, 0.0f, 0.0f},
    {0.2411f, -0.4808f, 0.0f, 0.0f, 0.0f},
    {0.4155f, -0.3923f, 0.1955f, 4.2430f, 2.5559f},
    {0.5236f, -0.5553f, 0.0f, 0.0f, 0.0f},
    {-99999.9f, 0, 0, 0, 0},
    // Battle track C (21 elements).
    {-0.2865f, 0.2536f, 0.0f, 0.0f, 0.0f},
    {-0.2094f, 0.3455f, 0.1200f, 3.8393f, 3.9210f},
    {-0.2937f, 0.2602f, 0.0f, 0.0f, 0.0f},
    {-0.5924f, 0.5552f, 0.0f, 0.0f, 0.0f},
    {-0.6767f, 0.4699f, 0.1200f, 0.7794f, -1.8946f},
    {-0.7905f, 0.4317f, 0.0f, 0.0f, 0.0f},
    {-0.6310f, -0.0434f, 0.0f, 0.0f, 0.0f},
    {-0.5173f, -0.0052f, 0.1200f, 4.3886f, 3.3835f},
    {-0.5460f, -0.1217f, 0.0f, 0.0f, 0.0f},
    {-0.2307f, -0.1995f, 0.0f, 0.0f, 0.0f},
    {-0.2019f, -0.0830f, 0.1200f, 3.3835f, 2.1280f},
    {-0.1001f, -0.1465f, 0.0f, 0.0f, 0.0f},
    {0.0688f, 0.1247f, 0.0f, 0.0f, 0.0f},
    {0.1113f, 0.0982f, 0.0500f, 5.2696f, 7.6600f},
    {0.1603f, 0.1079f, 0.0f, 0.0f, 0.0f},
    {0.1646f, 0.0862f, 0.0f, 0.0f, 0.0f},
    {0.1193f, 0.0773f, 0.0462f, 1.3768f, 1.8368f},
    {0.1638f, 0.0652f, 0.0f, 0.0f, 0.0f},
    {0.1424f, -0.0135f, 0.0f, 0.0f, 0.0f},
    {0.0942f, -0.0003f, 0.0500f, 1.8368f, 3.8393f},
    {0.0620f, -0.0387f, 0.0f, 0.0f, 0.0f},
    {-99999.9f, 0, 0, 0, 0},
};
// Counts the sentinels as well: 45 + 12 + 21 elements and 3 sentinels make 81.
constexpr u32 kTrackPointCount = sizeof(kTrackPoints) / sizeof(kTrackPoints[0]);
}  // namespace

// Until InitTrackPaths has run, each path is empty with length 0, and a lap time derived from it
// is 0 too.
cTrackPath g_aTrackPaths[TRACK_COUNT];

// Covers the closing stretch from the last element back to the first. It reads first and count, so
// both must be set before the call; an empty path gives 0.
f32 cTrackPath::ComputeLength() const {
  f32 total = 0.0f;
  for (u32 i = 0; i < count; ++i) {
    const cTrackPoint& a = kTrackPoints[first + i];
    const cTrackPoint& b = kTrackPoints[first + (i + 1) % count];
    // An arc adds radius times sweep: the first arc of track B adds 0.0857 * |1.5297 - 2.5559|,
    // about 0.088. A point adds a straight only when the next element is a point too. Before an
    // arc it adds nothing, because it is already the arc's start: 0.5788 + 0.0857 sin 2.5559 gives
    // 0.6262, the x of the point before that arc.
    if (a.radius > 0.0f)
      total += a.radius * std::fabs(a.endAngle - a.startAngle);
    else if (!(b.radius > 0.0f))
      total += std::hypot(b.x - a.x, b.y - a.y);
  }
  return total;
}

namespace {
// The point at a distance from element `start` on (the distance within one lap); returns the element.
u32 Walk(const cTrackPath& t, u32 start, f32 d, f32 pos[2], f32 dir[2]) {
  // These values stand when the path is empty or the walk runs out of steps, so the caller still
  // gets a unit direction.
  pos[0] = pos[1] = dir[0] = 0.0f;
  dir[1] = 1.0f;
  if (t.count == 0) return 0;
  // The limit of four laps ends the loop even if the elements have no length and the distance
  // never shrinks.
  for (u32 step = 0, i = start; step < 4 * t.count; ++step, i = (i + 1) % t.count) {
    const cTrackPoint& a = kTrackPoints[t.first + i];
    const cTrackPoint& b = kTrackPoints[t.first + (i + 1) % t.count];
    if (a.radius > 0.0f) {
      const f32 length = a.radius * std::fabs(a.endAngle - a.startAngle);
      if (d <= length) {
        // The signed sweep carries the way round. One arc of track B runs from 1.5297 to -0.1697,
        // a sweep of -1.6994; with its end brought into 0..2 pi it would turn the other way and
        // far longer.
        const f32 th = (length > 0.0f ? d / length : 0.0f) * (a.endAngle - a.startAngle) + a.startAngle;
        pos[0] = a.x + a.radius * std::sin(th);
        pos[1] = a.y + a.radius * std::cos(th);
        // The derivative of (sin, cos) points along growing angles, so an arc with falling angles
        // needs it negated to face the way of flight.
        const f32 s = a.endAngle < a.startAngle ? -1.0f : 1.0f;
        dir[0] = std::cos(th) * s;
        dir[1] = -std::sin(th) * s;
        return i;
      }
      d -= length;
    } else if (!(b.radius > 0.0f)) {
      const f32 length = std::hypot(b.x - a.x, b.y - a.y);
      if (d <= length) {
        const f32 u = length > 0.0f ? d / length : 0.0f;
        pos[0] = b.x * u + a.x * (1.0f - u);
        pos[1] = b.y * u + a.y * (1.0f - u);
        // A straight without length has no direction of its own and takes (0, 1) instead of
        // dividing by zero.
        dir[0] = length > 0.0f ? (b.x - a.x) / length : 0.0f;
        dir[1] = length > 0.0f ? (b.y - a.y) / length : 1.0f;
        return i;
      }
      d -= length;
    }
  }
  return start;
}
}  // namespace

// Position and direction are in the track's own plane; the caller maps them onto the globe.
void cTrackPath::GetPointAtDistance(f32 distance, f32 position[2], f32 direction[2], f32* turn) const {
  const u32 at = Walk(*this, 0, distance, position, direction);
  // The look-ahead point 0.2 further on, walking on from the element found.
  f32 before = 0.0f;
  // Adds up the elements before the one found, so that the second walk can start there with only
  // the distance flown inside it.
  for (u32 i = 0; i < at; ++i) {
    const cTrackPoint& a = kTrackPoints[first + i];
    const cTrackPoint& b = kTrackPoints[first + (i + 1) % count];
    if (a.radius > 0.0f)
      before += a.radius * std::fabs(a.endAngle - a.startAngle);
    else if (!(b.radius > 0.0f))
      before += std::hypot(b.x - a.x, b.y - a.y);
  }
  f32 q[2], qd[2];
  // A look-ahead past the end of the lap goes on at the first element, since the walk wraps its
  // index.
  Walk(*this, at, distance - before + 0.2f, q, qd);
  f32 v[2] = {q[0] - position[0], q[1] - position[1]};
  const f32 l = std::hypot(v[0], v[1]);
  // With both vectors of unit length, turn is the sine of the angle between them: positive when
  // the look-ahead point lies clockwise of the direction, 0 when the two points coincide.
  if (l > 0.0f) v[0] /= l, v[1] /= l;
  *turn = direction[1] * v[0] - direction[0] * v[1];
}

void InitTrackPaths() {
  u32 index = 0;
  // The index runs on through all three circuits, which start at elements 0, 46 and 59.
  for (u32 t = 0; t < 3 && index < kTrackPointCount; ++t) {
    cTrackPath& p = g_aTrackPaths[t];
    p.first = u16(index);
    p.count = 0;
    while (index < kTrackPointCount && kTrackPoints[index].x > -9999.9f) ++index, ++p.count;
    // Without this step the next circuit would start on the sentinel and come out empty.
    ++index;  // the sentinel
    p.length = p.ComputeLength();
  }
  // A copy of the finished path, so it has to follow the loop; both entries refer to the same
  // table elements.
  g_aTrackPaths[TRACK_PATROL] = g_aTrackPaths[TRACK_BATTLE_C];
}
