/*
 * Turns TopoJSON polygons into closed rings of unit vectors on the sphere, then merges, cleans,
 * orients, thins and queries those rings. Parsing decodes the shared arcs to degrees, joins them
 * into rings per feature, and CollectRings flattens the features into the list that the later
 * steps edit in place. A ring is closed implicitly: its last point joins its first, which is not
 * stored twice. cPointInRings and cEdgeIndex answer queries from what their Build calls collected,
 * and cEdgeIndex keeps pointing at the caller's ring list. Stitching and vertex pinning match
 * points by one rounded key, while the edge index and the simplifier share one grid-cell packing.
 */
#include "tools/geodata/geodata.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <queue>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "core/globe_mapping.h"

namespace geodata {

namespace {
constexpr double kDegToRad = globe_mapping::kPi / 180.0;
constexpr double kEarthRadiusKm = 6371.0;
}  // namespace

double Dot(cGeoVector a, cGeoVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
cGeoVector Cross(cGeoVector a, cGeoVector b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(cGeoVector a) { return std::sqrt(Dot(a, a)); }
// A zero vector comes back unchanged instead of being divided by zero, so callers can get a result
// that is not unit length.
cGeoVector Normalise(cGeoVector a) {
  const double l = Length(a);
  return l > 0.0 ? a * (1.0 / l) : a;
}
// atan2 of the sine and cosine parts stays accurate for tiny angles, where acos of a dot product
// loses digits. The result is in radians from 0 to π and the inputs need not be unit length.
double AngleBetween(cGeoVector a, cGeoVector b) { return std::atan2(Length(Cross(a, b)), Dot(a, b)); }

cGeoVector FromLatLonDegrees(double latDeg, double lonDeg) {
  double v[3];
  globe_mapping::LatLonDegreesToVector(latDeg, lonDeg, v);
  return {v[0], v[1], v[2]};
}

void ToLatLonDegrees(cGeoVector p, double* latDeg, double* lonDeg) {
  const double v[3] = {p.x, p.y, p.z};
  double lat, lon;
  globe_mapping::VectorToLatLon(v, &lat, &lon);
  *latDeg = lat / kDegToRad;
  *lonDeg = lon / kDegToRad;
}

// ---------------------------------------------------------------------------------------------
// TopoJSON

namespace {

// Arcs stay in file order because rings refer to them by index.
struct cArcSet {
  std::vector<std::vector<std::pair<double, double>>> m_aArcs;  // lon, lat in degrees
};

// Decodes every arc up front, since several rings can use the same one. With a transform,
// positions are integer steps from the previous position; without one they are plain degrees.
bool DecodeArcs(const nlohmann::json& topo, cArcSet* out, std::string* error) {
  double sx = 1, sy = 1, tx = 0, ty = 0;
  bool quantised = false;
  if (topo.contains("transform")) {
    const auto& t = topo["transform"];
    // Checks the shape first, so the get calls below cannot throw on a missing or non-numeric
    // entry.
    const auto isPair = [&](const char* key) {
      if (!t.is_object() || !t.contains(key)) return false;
      const auto& v = t[key];
      return v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number();
    };
    if (!isPair("scale") || !isPair("translate")) {
      *error = "malformed transform";
      return false;
    }
    sx = t["scale"][0].get<double>();
    sy = t["scale"][1].get<double>();
    tx = t["translate"][0].get<double>();
    ty = t["translate"][1].get<double>();
    quantised = true;
  }
  if (!topo.contains("arcs") || !topo["arcs"].is_array()) {
    *error = "no arcs";
    return false;
  }
  for (const auto& arc : topo["arcs"]) {
    std::vector<std::pair<double, double>> pts;
    // The running sums restart for each arc, because the first position of a quantised arc is
    // absolute.
    double x = 0, y = 0;
    for (const auto& p : arc) {
      if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number()) {
        *error = "malformed arc position";
        return false;
      }
      if (quantised) {
        // Add the step first, then scale and shift the sum. With scale 0.5 and translate -180, x
        // steps of 10 and 4 give sums 10 and 14, so longitudes -175 and -173.
        x += p[0].get<double>();
        y += p[1].get<double>();
        pts.emplace_back(x * sx + tx, y * sy + ty);
      } else {
        pts.emplace_back(p[0].get<double>(), p[1].get<double>());
      }
    }
    out->m_aArcs.push_back(std::move(pts));
  }
  return true;
}

// Joins the listed arcs end to end into one ring of unit vectors. It returns false with a message
// on a bad index; a ring that comes out too short is still a success here, and the caller drops
// it.
bool BuildRing(const nlohmann::json& arcList, const cArcSet& arcs, bool hole, cGeoRing* ring,
               std::string* error) {
  std::vector<std::pair<double, double>> pts;
  for (const auto& ai : arcList) {
    if (!ai.is_number_integer()) {
      *error = "malformed arc index";
      return false;
    }
    const long long i = ai.get<long long>();
    // A negative index means the arc is walked backwards, and its bitwise complement is the real
    // index: -1 is arc 0 reversed, -3 is arc 2 reversed. Plain negation would not work, as arc 0
    // has no negative.
    const long long idx = i < 0 ? ~i : i;
    if (idx < 0 || idx >= (long long)arcs.m_aArcs.size()) {
      *error = "arc index out of range";
      return false;
    }
    const auto& a = arcs.m_aArcs[(size_t)idx];
    // Works on a copy, because the stored arc may also serve a neighbouring ring in the other
    // direction.
    std::vector<std::pair<double, double>> seg(a.begin(), a.end());
    if (i < 0) std::reverse(seg.begin(), seg.end());
    // Consecutive arcs share their joining point.
    size_t start = pts.empty() ? 0 : 1;
    for (size_t k = start; k < seg.size(); ++k) pts.push_back(seg[k]);
  }
  // The file repeats the first point at the end. Dropping it keeps the implicit closing edge from
  // having zero length.
  if (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
  ring->m_bHole = hole;
  ring->m_aPoints.clear();
  for (const auto& p : pts) {
    // Scaling a quantised latitude can land a hair beyond a pole, so it is pulled back into range
    // before conversion.
    const double lat = std::clamp(p.second, -90.0, 90.0);
    ring->m_aPoints.push_back(FromLatLonDegrees(lat, p.first));
  }
  return true;
}

// Ids may be written as text or as integers, so 76 and "76" both give the text 76. Other kinds,
// such as null or fractions, give an empty string.
std::string PropertyString(const nlohmann::json& j) {
  if (j.is_string()) return j.get<std::string>();
  if (j.is_number_integer()) return std::to_string(j.get<long long>());
  return std::string();
}

}  // namespace

// Reads one named object, either a collection of geometries or a single geometry. The output is
// cleared first, but after a failure it can still hold the features finished before the bad one,
// so callers must check the return value. The error pointer must be valid.
bool ParseTopoJsonFeatures(const std::string& text, const std::string& objectName,
                           std::vector<cGeoFeature>* out, std::string* error) {
  out->clear();
  // With exceptions turned off, bad text yields a discarded value, which the next test catches.
  nlohmann::json topo = nlohmann::json::parse(text, nullptr, false);
  if (topo.is_discarded() || !topo.is_object()) {
    *error = "not a JSON object";
    return false;
  }
  cArcSet arcs;
  if (!DecodeArcs(topo, &arcs, error)) return false;
  if (!topo.contains("objects") || !topo["objects"].contains(objectName)) {
    *error = "no object named " + objectName;
    return false;
  }
  const auto& obj = topo["objects"][objectName];
  // These pointers refer into topo, which must stay alive and unmodified until the loop ends.
  std::vector<const nlohmann::json*> geoms;
  if (obj.contains("geometries") && obj["geometries"].is_array()) {
    for (const auto& g : obj["geometries"]) geoms.push_back(&g);
  } else {
    geoms.push_back(&obj);
  }
  for (const nlohmann::json* g : geoms) {
    if (!g->is_object() || !g->contains("type")) continue;
    const std::string type = (*g)["type"].is_string() ? (*g)["type"].get<std::string>() : "";
    // Points, lines and geometries without a usable type are skipped without an error, since they
    // enclose no area.
    if (type != "Polygon" && type != "MultiPolygon") continue;
    if (!g->contains("arcs") || !(*g)["arcs"].is_array()) {
      *error = "geometry without arcs";
      return false;
    }
    cGeoFeature f;
    if (g->contains("id")) f.m_sId = PropertyString((*g)["id"]);
    if (g->contains("properties") && (*g)["properties"].is_object() &&
        (*g)["properties"].contains("name"))
      f.m_sName = PropertyString((*g)["properties"]["name"]);
    // A Polygon's arcs are a list of rings, while a MultiPolygon's are a list of such lists.
    // Gathering pointers to the polygons lets one loop handle both.
    std::vector<const nlohmann::json*> polys;
    if (type == "Polygon") {
      polys.push_back(&(*g)["arcs"]);
    } else {
      for (const auto& p : (*g)["arcs"]) polys.push_back(&p);
    }
    for (const nlohmann::json* p : polys) {
      if (!p->is_array()) {
        *error = "malformed polygon";
        return false;
      }
      for (size_t r = 0; r < p->size(); ++r) {
        if (!(*p)[r].is_array()) {
          *error = "malformed ring";
          return false;
        }
        cGeoRing ring;
        // The first ring of a polygon is its outer edge and the later ones are holes, hence r > 0.
        if (!BuildRing((*p)[r], arcs, r > 0, &ring, error)) return false;
        // Rings with fewer than three points enclose nothing and are dropped. The feature itself
        // is still added, possibly with no rings.
        if (ring.m_aPoints.size() >= 3) f.m_aRings.push_back(std::move(ring));
      }
    }
    out->push_back(std::move(f));
  }
  return true;
}

bool LoadTopoJsonFeatures(const std::string& path, const std::string& objectName,
                          std::vector<cGeoFeature>* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  if (!ParseTopoJsonFeatures(ss.str(), objectName, out, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

// Copies the rings in feature order. The link from a ring back to its feature is lost, but the
// hole flag travels with each ring.
std::vector<cGeoRing> CollectRings(const std::vector<cGeoFeature>& features) {
  std::vector<cGeoRing> rings;
  for (const auto& f : features)
    for (const auto& r : f.m_aRings) rings.push_back(r);
  return rings;
}

// ---------------------------------------------------------------------------------------------
// Stitching

namespace {

// A point rounded to a grid so that equal places compare exactly. The ordering serves the maps and
// binary search and has no geometric meaning.
struct cPointKey {
  int64_t x, y, z;
  bool operator<(const cPointKey& o) const {
    if (x != o.x) return x < o.x;
    if (y != o.y) return y < o.y;
    return z < o.z;
  }
  bool operator==(const cPointKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

// Points that differ by rounding noise normally share a key, but two close points on either side
// of a rounding boundary still get different ones.
cPointKey KeyOf(cGeoVector p) {
  constexpr double q = 1e7;  // about 0.6 m
  return {(int64_t)std::llround(p.x * q), (int64_t)std::llround(p.y * q), (int64_t)std::llround(p.z * q)};
}

// In these coordinates longitude 180 is the half plane with y = 0 and negative x, so 180 and -180
// both pass.
bool OnAntimeridian(cGeoVector p) { return std::fabs(p.y) < 1e-9 && p.x < 0.0; }

}  // namespace

// Breaks all rings into directed edges, removes the ones that cancel, and walks the rest into new
// rings. If one square holds edge P to Q and its neighbour holds Q to P, both go and the outline
// of the pair remains. This needs neighbouring rings to run the same way round, as otherwise their
// shared edges point the same way and stay.
void StitchRings(std::vector<cGeoRing>* rings) {
  struct cDirEdge {
    cPointKey a, b;
    cGeoVector pa;
    bool hole;
    bool alive;
  };
  std::vector<cDirEdge> edges;
  for (const auto& r : *rings) {
    const size_t n = r.m_aPoints.size();
    for (size_t i = 0; i < n; ++i) {
      const cGeoVector p = r.m_aPoints[i], q = r.m_aPoints[(i + 1) % n];
      cDirEdge e{KeyOf(p), KeyOf(q), p, r.m_bHole, true};
      // An edge whose ends round to one key would be a loop on itself. Skipping it leaves no gap,
      // because the walk joins edges by key.
      if (e.a == e.b) continue;
      const double latP = std::asin(std::clamp(p.z, -1.0, 1.0)) / kDegToRad;
      const double latQ = std::asin(std::clamp(q.z, -1.0, 1.0)) / kDegToRad;
      // Antarctica's cut: the pole line and the meridian down to it are not coast.
      if (latP < -89.9 && latQ < -89.9) continue;
      if (latP < -60.0 && latQ < -60.0 && OnAntimeridian(p) && OnAntimeridian(q)) continue;
      edges.push_back(e);
    }
  }
  // Edges shared by two rings in opposite directions are the seams of a cut: they cancel.
  std::map<std::pair<cPointKey, cPointKey>, std::vector<size_t>> byPair;
  for (size_t i = 0; i < edges.size(); ++i) byPair[{edges[i].a, edges[i].b}].push_back(i);
  for (size_t i = 0; i < edges.size(); ++i) {
    if (!edges[i].alive) continue;
    auto it = byPair.find({edges[i].b, edges[i].a});
    if (it == byPair.end()) continue;
    // Cancels one partner per edge, so when an edge occurs twice and its reverse once, one copy
    // survives.
    for (size_t j : it->second) {
      if (edges[j].alive && j != i) {
        edges[i].alive = false;
        edges[j].alive = false;
        break;
      }
    }
  }
  std::map<cPointKey, std::vector<size_t>> outgoing;
  for (size_t i = 0; i < edges.size(); ++i)
    if (edges[i].alive) outgoing[edges[i].a].push_back(i);
  std::vector<size_t> cursor;
  std::vector<cGeoRing> result;
  for (size_t i = 0; i < edges.size(); ++i) {
    if (!edges[i].alive) continue;
    cGeoRing ring;
    // A merged ring takes its hole flag from the edge it starts with, even if later edges came
    // from rings with another flag.
    ring.m_bHole = edges[i].hole;
    size_t e = i;
    const cPointKey start = edges[i].a;
    for (;;) {
      // Marking the edge used as it is taken ensures the walk ends, since each pass consumes one
      // edge.
      edges[e].alive = false;
      ring.m_aPoints.push_back(edges[e].pa);
      if (edges[e].b == start) break;
      auto it = outgoing.find(edges[e].b);
      size_t next = SIZE_MAX;
      if (it != outgoing.end())
        for (size_t c : it->second)
          if (edges[c].alive) {
            next = c;
            break;
          }
      if (next == SIZE_MAX) break;  // an open chain: closed directly back to its start
      e = next;
    }
    if (ring.m_aPoints.size() >= 3) result.push_back(std::move(ring));
  }
  *rings = std::move(result);
}

// ---------------------------------------------------------------------------------------------
// Cleaning, area, orientation

void CleanRings(std::vector<cGeoRing>* rings) {
  // Measured as straight-line distance between unit vectors, which at this size equals the angle
  // in radians.
  constexpr double kSame = 1.6e-7;  // about 1 m
  std::vector<cGeoRing> out;
  for (auto& r : *rings) {
    std::vector<cGeoVector> pts;
    for (const auto& p : r.m_aPoints) {
      const cGeoVector n = Normalise(p);
      if (!pts.empty() && Length(n - pts.back()) < kSame) continue;
      pts.push_back(n);
    }
    while (pts.size() > 1 && Length(pts.front() - pts.back()) < kSame) pts.pop_back();
    // Spikes: repeat until stable, since removing one can expose another.
    bool changed = true;
    while (changed && pts.size() >= 3) {
      changed = false;
      for (size_t i = 0; i < pts.size() && pts.size() >= 3; ++i) {
        const size_t n = pts.size();
        const cGeoVector a = pts[(i + n - 1) % n], p = pts[i], b = pts[(i + 1) % n];
        const cGeoVector u = Normalise(a - p), w = Normalise(b - p);
        // The vertex is a spike when its neighbours coincide or when both edges leave it in nearly
        // the same direction, less than about 0.26 degrees apart.
        const bool back = Length(a - b) < kSame || Dot(u, w) > 0.99999;
        if (back) {
          // For A, B, A, C, D the spike is B. Erasing it leaves A next to A, so the second A, now
          // at the same index, goes as well.
          pts.erase(pts.begin() + (long)i);
          if (Length(a - b) < kSame && pts.size() >= 2) {
            // the neighbours coincide now: drop one of them too
            const size_t k = i % pts.size();
            pts.erase(pts.begin() + (long)k);
          }
          changed = true;
          // The erase shifted the indices, so the scan restarts from the first point.
          break;
        }
      }
    }
    if (pts.size() < 3) continue;
    r.m_aPoints = std::move(pts);
    out.push_back(std::move(r));
  }
  *rings = std::move(out);
}

// Returns steradians on the unit sphere; the points must be unit vectors. For the triangle of the
// x, y and z axes, num and den are both 1, giving 2 * atan2(1, 1) = π/2, one eighth of the
// sphere's 4π.
double SphericalSignedArea(const cGeoRing& ring) {
  // Sum of signed triangle areas (Van Oosterom-Strackee) from a reference point on the ring: the
  // region on the left of a counterclockwise ring is positive.
  const auto& p = ring.m_aPoints;
  const size_t n = p.size();
  if (n < 3) return 0.0;
  const cGeoVector o = p[0];
  double sum = 0.0;
  for (size_t i = 1; i + 1 < n; ++i) {
    const cGeoVector a = p[i], b = p[i + 1];
    const double num = Dot(o, Cross(a, b));
    const double den = 1.0 + Dot(o, a) + Dot(a, b) + Dot(b, o);
    sum += 2.0 * std::atan2(num, den);
  }
  // Fold into (-2π, 2π]: a ring around its larger side gives the complement with opposite sign.
  const double fourPi = 4.0 * globe_mapping::kPi;
  while (sum > 2.0 * globe_mapping::kPi) sum -= fourPi;
  while (sum <= -2.0 * globe_mapping::kPi) sum += fourPi;
  // For example, a raw sum of 3π is returned as -π.
  return sum;
}

// Because of the folding, the result is at most half the globe, whichever way the ring runs. The
// one-eighth triangle gives about 63.8 million km2.
double RingAreaKm2(const cGeoRing& ring) {
  return std::fabs(SphericalSignedArea(ring)) * kEarthRadiusKm * kEarthRadiusKm;
}

// Relies on the hole flags being right, because the direction is chosen from them and not from how
// the rings nest.
void OrientRings(std::vector<cGeoRing>* rings) {
  for (auto& r : *rings) {
    const double a = SphericalSignedArea(r);
    // Land rings run clockwise around the land (sea on the left); lakes counterclockwise.
    const bool wantPositive = r.m_bHole;
    if ((a > 0.0) != wantPositive) std::reverse(r.m_aPoints.begin(), r.m_aPoints.end());
  }
}

size_t CountRingPoints(const std::vector<cGeoRing>& rings) {
  size_t n = 0;
  for (const auto& r : rings) n += r.m_aPoints.size();
  return n;
}

// Tests two great-circle arcs, each shorter than half a circle. The ends of each arc must lie
// strictly on opposite sides of the other arc's plane, and the two arcs must meet on the same side
// of the globe.
bool DoSegmentsCross(cGeoVector a, cGeoVector b, cGeoVector c, cGeoVector d) {
  const cGeoVector n1 = Cross(a, b), n2 = Cross(c, d);
  // Values this close to zero are a shared or touching end, not a crossing.
  constexpr double kEps = 1e-13;
  const double sa = Dot(n2, a), sb = Dot(n2, b);
  if (!((sa > kEps && sb < -kEps) || (sa < -kEps && sb > kEps))) return false;
  const double sc = Dot(n1, c), sd = Dot(n1, d);
  if (!((sc > kEps && sd < -kEps) || (sc < -kEps && sd > kEps))) return false;
  // The two planes meet in a line that cuts the sphere at two opposite points. Choosing the one
  // near a-b and checking it against c-d rejects arcs that straddle each other's planes from
  // opposite sides of the globe.
  cGeoVector x = Cross(n1, n2);
  if (Dot(x, a + b) < 0) x = x * -1.0;
  return Dot(x, c + d) > 0;
}

// Drops p onto the plane of the arc and scales it back to the sphere. If that point falls outside
// the arc, the nearer end wins.
cGeoVector NearestPointOnSegment(cGeoVector p, cGeoVector a, cGeoVector b) {
  const cGeoVector n = Cross(a, b);
  const double nl = Length(n);
  // When a and b coincide, or are opposite, no plane is defined, so a is returned.
  if (nl < 1e-15) return a;
  const cGeoVector nn = n * (1.0 / nl);
  cGeoVector proj = p - nn * Dot(p, nn);
  // Here p is a pole of the arc's great circle and equally far from all of it, so a is as good as
  // any point.
  if (Length(proj) < 1e-15) return a;
  proj = Normalise(proj);
  // Inside the arc when it lies between a and b.
  if (Dot(Cross(a, proj), nn) >= 0 && Dot(Cross(proj, b), nn) >= 0) return proj;
  // For unit vectors a larger dot product means a smaller angle.
  return Dot(p, a) >= Dot(p, b) ? a : b;
}

// ---------------------------------------------------------------------------------------------
// Point in rings

namespace {
// Brings an angle into (-180, 180], so 350 becomes -10 and -180 becomes 180.
double WrapDegrees(double d) {
  while (d > 180.0) d -= 360.0;
  while (d <= -180.0) d += 360.0;
  return d;
}
}  // namespace

// Stores each ring edge in degrees and files it under every longitude bin it touches, so a query
// reads one bin. The data is copied, so the rings may change or go away afterwards.
void cPointInRings::Build(const std::vector<cGeoRing>& rings) {
  m_aEdges.clear();
  m_aBins.assign(kBins, {});
  for (const auto& r : rings) {
    const size_t n = r.m_aPoints.size();
    for (size_t i = 0; i < n; ++i) {
      double la0, lo0, la1, lo1;
      ToLatLonDegrees(r.m_aPoints[i], &la0, &lo0);
      ToLatLonDegrees(r.m_aPoints[(i + 1) % n], &la1, &lo1);
      const double d = WrapDegrees(lo1 - lo0);
      if (d == 0.0) continue;  // meridian edges never cross a meridian arc
      const uint32_t id = (uint32_t)m_aEdges.size();
      // The second longitude is left unwrapped so that the edge stays continuous. From 179 to -179
      // the difference is 2, and the edge is stored as 179 to 181.
      m_aEdges.push_back({la0, lo0, la1, lo0 + d});
      const double lo = std::min(lo0, lo0 + d), hi = std::max(lo0, lo0 + d);
      const int b0 = (int)std::floor((lo + 180.0) / 360.0 * kBins);
      const int b1 = (int)std::floor((hi + 180.0) / 360.0 * kBins);
      // Unwrapped longitudes can give bins below 0 or past the end. The second modulo is needed
      // because % keeps the sign of a negative number.
      for (int b = b0; b <= b1; ++b) m_aBins[(size_t)(((b % kBins) + kBins) % kBins)].push_back(id);
    }
  }
}

// Counts the edges met going north along the point's meridian; an odd count means inside. Holes
// need no special case, as their edges flip the parity again.
bool cPointInRings::Contains(cGeoVector p) const {
  if (m_aEdges.empty()) return false;
  double plat, plon;
  ToLatLonDegrees(p, &plat, &plon);
  int b = (int)std::floor((plon + 180.0) / 360.0 * kBins);
  b = ((b % kBins) + kBins) % kBins;
  int count = 0;
  for (uint32_t id : m_aBins[(size_t)b]) {
    const cEdge& e = m_aEdges[id];
    // Shifts the query longitude into the edge's own range. For the edge 179 to 181, -179.5
    // becomes 180.5, which lies three quarters of the way along.
    const double q = e.lon0 + WrapDegrees(plon - e.lon0);
    // One end is included and the other not, so a meridian through a vertex shared by two edges
    // running on in the same direction counts once, not twice.
    const bool straddles = (e.lon0 <= q && q < e.lon1) || (e.lon1 <= q && q < e.lon0);
    if (!straddles) continue;
    const double t = (q - e.lon0) / (e.lon1 - e.lon0);
    const double lat = e.lat0 + (e.lat1 - e.lat0) * t;
    if (lat > plat) ++count;
  }
  return (count & 1) != 0;
}

// ---------------------------------------------------------------------------------------------
// Edge index

namespace {
// Packs three cell numbers into 21 bits each. The top bit stays zero, so no packed cell equals all
// ones.
uint64_t PackCell(int64_t x, int64_t y, int64_t z) {
  return ((uint64_t)(x & 0x1FFFFF) << 42) | ((uint64_t)(y & 0x1FFFFF) << 21) | (uint64_t)(z & 0x1FFFFF);
}
}  // namespace

// Lists the cells of a padded box around the edge. An arc bulges from its chord by about len²/8,
// or 0.00125 for a length of 0.1, and the extra 0.3 cell makes up for the spacing of the samples
// in IsSegmentBlocked.
void cEdgeIndex::Cells(cGeoVector a, cGeoVector b, std::vector<uint64_t>* out) const {
  out->clear();
  const double len = Length(a - b);
  const double margin = m_fCell * 0.3 + len * len * 0.125;
  auto cellOf = [&](double v) { return (int64_t)std::floor((v + 2.0) / m_fCell); };
  const int64_t x0 = cellOf(std::min(a.x, b.x) - margin), x1 = cellOf(std::max(a.x, b.x) + margin);
  const int64_t y0 = cellOf(std::min(a.y, b.y) - margin), y1 = cellOf(std::max(a.y, b.y) + margin);
  const int64_t z0 = cellOf(std::min(a.z, b.z) - margin), z1 = cellOf(std::max(a.z, b.z) + margin);
  for (int64_t x = x0; x <= x1; ++x)
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t z = z0; z <= z1; ++z) out->push_back(PackCell(x, y, z));
}

void cEdgeIndex::Build(const std::vector<cGeoRing>& rings) {
  // Only the address is kept, so the rings must outlive the index and stay unchanged until the
  // next Build.
  m_pRings = &rings;
  m_aCellRefs.clear();
  std::vector<uint64_t> cells;
  for (uint32_t r = 0; r < rings.size(); ++r) {
    const size_t n = rings[r].m_aPoints.size();
    for (uint32_t i = 0; i < n; ++i) {
      Cells(rings[r].m_aPoints[i], rings[r].m_aPoints[(i + 1) % n], &cells);
      for (uint64_t c : cells) m_aCellRefs.push_back({c, {r, i}});
    }
  }
  // Queries find a cell by binary search, so the list must be sorted by cell first. Ring and index
  // make the order repeatable.
  std::sort(m_aCellRefs.begin(), m_aCellRefs.end(), [](const auto& l, const auto& r) {
    if (l.first != r.first) return l.first < r.first;
    if (l.second.ring != r.second.ring) return l.second.ring < r.second.ring;
    return l.second.index < r.second.index;
  });
}

// Walks along the arc in half-cell steps and tests the edges filed under each cell it enters. Any
// crossing is within a quarter cell of some sample, which the 0.3 cell padding covers. Both ends
// must be unit vectors. Merely touching an edge does not block.
bool cEdgeIndex::IsSegmentBlocked(cGeoVector a, cGeoVector b) const {
  if (!m_pRings) return false;
  const double ang = AngleBetween(a, b);
  const double step = m_fCell * 0.5;
  // At least one sample keeps the division below valid when a equals b.
  const int samples = std::max(1, (int)std::ceil(ang / step));
  const cGeoVector axis = Normalise(Cross(a, b));
  const cGeoVector tangent = Cross(axis, a);
  uint64_t lastCell = ~0ull;
  auto cellOf = [&](double v) { return (int64_t)std::floor((v + 2.0) / m_fCell); };
  for (int s = 0; s <= samples; ++s) {
    const double t = ang * s / samples;
    const cGeoVector p = a * std::cos(t) + tangent * std::sin(t);
    const uint64_t cell = PackCell(cellOf(p.x), cellOf(p.y), cellOf(p.z));
    if (cell == lastCell) continue;
    lastCell = cell;
    auto it = std::lower_bound(m_aCellRefs.begin(), m_aCellRefs.end(), cell,
                               [](const auto& e, uint64_t c) { return e.first < c; });
    for (; it != m_aCellRefs.end() && it->first == cell; ++it) {
      const auto& ring = (*m_pRings)[it->second.ring].m_aPoints;
      const cGeoVector c = ring[it->second.index];
      const cGeoVector d = ring[(it->second.index + 1) % ring.size()];
      if (DoSegmentsCross(a, b, c, d)) return true;
    }
  }
  return false;
}

// Finds the nearest edge strictly closer than maxAngle, in radians. When it returns false the
// three outputs are left untouched.
bool cEdgeIndex::FindNearestEdge(cGeoVector p, double maxAngle, uint32_t* ring, uint32_t* index,
                                 cGeoVector* nearest) const {
  if (!m_pRings) return false;
  std::vector<uint64_t> cells;
  Cells(p, p, &cells);
  const double r = maxAngle;
  auto cellOf = [&](double v) { return (int64_t)std::floor((v + 2.0) / m_fCell); };
  double best = maxAngle;
  bool found = false;
  // A coordinate cannot differ by more than the angle between two unit vectors, so this box holds
  // the nearest point of any edge in range.
  for (int64_t x = cellOf(p.x - r); x <= cellOf(p.x + r); ++x)
    for (int64_t y = cellOf(p.y - r); y <= cellOf(p.y + r); ++y)
      for (int64_t z = cellOf(p.z - r); z <= cellOf(p.z + r); ++z) {
        const uint64_t cell = PackCell(x, y, z);
        auto it = std::lower_bound(m_aCellRefs.begin(), m_aCellRefs.end(), cell,
                                   [](const auto& e, uint64_t c) { return e.first < c; });
        for (; it != m_aCellRefs.end() && it->first == cell; ++it) {
          const auto& pts = (*m_pRings)[it->second.ring].m_aPoints;
          const cGeoVector a = pts[it->second.index], b = pts[(it->second.index + 1) % pts.size()];
          const cGeoVector q = NearestPointOnSegment(p, a, b);
          const double ang = AngleBetween(p, q);
          // On equal distance the lower ring, then the lower index, wins. The result therefore
          // does not depend on the order in which cells are visited.
          if (ang < best || (ang == best && found && (it->second.ring < *ring ||
                                                      (it->second.ring == *ring && it->second.index < *index)))) {
            best = ang;
            *ring = it->second.ring;
            *index = it->second.index;
            *nearest = q;
            found = true;
          }
        }
      }
  return found;
}

// ---------------------------------------------------------------------------------------------
// Simplification

namespace {

// All rings in flat arrays, linked by next and prev so that removing a vertex moves nothing. The
// cell maps are not purged: entries for removed vertices and replaced edges stay, and readers must
// check alive or EdgeAlive.
struct cSimplifyState {
  std::vector<cGeoVector> pts;
  std::vector<uint32_t> next, prev, ringOf;
  std::vector<uint8_t> alive, pinned;
  std::vector<uint32_t> version;
  std::vector<uint32_t> ringSize;
  double cell = 0.01;
  std::unordered_map<uint64_t, std::vector<uint32_t>> vertexCells;  // alive vertices (lazy)
  std::unordered_map<uint64_t, std::vector<std::pair<uint32_t, uint32_t>>> edgeCells;  // (from, to)

  int64_t C(double v) const { return (int64_t)std::floor((v + 2.0) / cell); }
  uint64_t CellOf(cGeoVector p) const { return PackCell(C(p.x), C(p.y), C(p.z)); }

  template <class F>
  void ForCellsOfBox(cGeoVector lo, cGeoVector hi, F f) const {
    for (int64_t x = C(lo.x); x <= C(hi.x); ++x)
      for (int64_t y = C(lo.y); y <= C(hi.y); ++y)
        for (int64_t z = C(lo.z); z <= C(hi.z); ++z) f(PackCell(x, y, z));
  }
  static void Box(std::initializer_list<cGeoVector> ps, double m, cGeoVector* lo, cGeoVector* hi) {
    *lo = {1e9, 1e9, 1e9};
    *hi = {-1e9, -1e9, -1e9};
    for (const auto& p : ps) {
      lo->x = std::min(lo->x, p.x);
      lo->y = std::min(lo->y, p.y);
      lo->z = std::min(lo->z, p.z);
      hi->x = std::max(hi->x, p.x);
      hi->y = std::max(hi->y, p.y);
      hi->z = std::max(hi->z, p.z);
    }
    *lo = *lo - cGeoVector{m, m, m};
    *hi = *hi + cGeoVector{m, m, m};
  }
  // Files the edge under all cells its arc can touch, with the same len²/8 allowance for the
  // bulge.
  void AddEdge(uint32_t a, uint32_t b) {
    const double len = Length(pts[a] - pts[b]);
    cGeoVector lo, hi;
    Box({pts[a], pts[b]}, len * len * 0.125 + 1e-9, &lo, &hi);
    ForCellsOfBox(lo, hi, [&](uint64_t c) { edgeCells[c].push_back({a, b}); });
  }
  // Both ends alive is not enough, as a and b must still be direct neighbours in that order.
  bool EdgeAlive(uint32_t a, uint32_t b) const { return alive[a] && alive[b] && next[a] == b; }

  // Area of the flat triangle formed with the current neighbours, so it must be computed again
  // when either neighbour changes.
  double Importance(uint32_t v) const {
    const cGeoVector a = pts[prev[v]], p = pts[v], b = pts[next[v]];
    return 0.5 * Length(Cross(p - a, b - a));
  }

  // Whether removing v (joining its neighbours) keeps the rings simple and leaves every other vertex
  // on its side.
  bool CanRemove(uint32_t v) const {
    const uint32_t a = prev[v], b = next[v];
    const cGeoVector pa = pts[a], pv = pts[v], pb = pts[b];
    const double len = std::max(Length(pa - pv), Length(pb - pv));
    cGeoVector lo, hi;
    // The box covers the triangle of the two old edges and the new one, so only nearby vertices
    // and edges are examined.
    Box({pa, pv, pb}, len * len * 0.125 + 1e-9, &lo, &hi);
    // Gnomonic plane at v for the triangle test.
    const cGeoVector e1 = Normalise(Cross(pv, std::fabs(pv.z) < 0.9 ? cGeoVector{0, 0, 1} : cGeoVector{1, 0, 0}));
    // In this projection great circles become straight lines, so plain side tests in the plane
    // match the sides on the sphere.
    const cGeoVector e2 = Cross(pv, e1);
    auto proj = [&](cGeoVector q, double* u, double* w) {
      const double d = Dot(q, pv);
      // Points a quarter turn or more from v have no image on the plane. For a neighbour that
      // refuses the removal; for other vertices the triangle test is skipped.
      if (d <= 1e-6) return false;
      *u = Dot(q, e1) / d;
      *w = Dot(q, e2) / d;
      return true;
    };
    double ax, ay, vx, vy, bx, by;
    if (!proj(pa, &ax, &ay) || !proj(pv, &vx, &vy) || !proj(pb, &bx, &by)) return false;
    auto side = [](double x0, double y0, double x1, double y1, double x, double y) {
      return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
    };
    const double orient = side(ax, ay, vx, vy, bx, by);
    bool ok = true;
    ForCellsOfBox(lo, hi, [&](uint64_t c) {
      if (!ok) return;
      auto it = vertexCells.find(c);
      if (it != vertexCells.end()) {
        for (uint32_t q : it->second) {
          if (!alive[q] || q == a || q == v || q == b) continue;
          double qx, qy;
          if (!proj(pts[q], &qx, &qy)) continue;
          const double s1 = side(ax, ay, vx, vy, qx, qy), s2 = side(vx, vy, bx, by, qx, qy),
                       s3 = side(bx, by, ax, ay, qx, qy);
          // The comparisons include zero, so a vertex lying exactly on the triangle's border also
          // prevents the removal.
          const bool inside = orient > 0 ? (s1 >= 0 && s2 >= 0 && s3 >= 0) : (s1 <= 0 && s2 <= 0 && s3 <= 0);
          if (inside) {
            ok = false;
            return;
          }
        }
      }
      auto et = edgeCells.find(c);
      if (et != edgeCells.end()) {
        for (const auto& e : et->second) {
          if (!EdgeAlive(e.first, e.second)) continue;
          // Edges that end at a or b meet the new edge there by design. This also skips the two
          // edges about to be replaced.
          if (e.first == a || e.second == a || e.first == b || e.second == b) continue;
          if (DoSegmentsCross(pa, pb, pts[e.first], pts[e.second])) {
            ok = false;
            return;
          }
        }
      }
    });
    return ok;
  }
};

}  // namespace

// Repeatedly removes the vertex with the smallest triangle until targetVertices remain over all
// rings together. It can stop above the target when pins, minRingVertices or CanRemove leave
// nothing to take. A null pinned list pins nothing.
void SimplifyRings(std::vector<cGeoRing>* rings, size_t targetVertices, size_t minRingVertices,
                   const std::vector<cGeoVector>* pinned) {
  cSimplifyState s;
  for (uint32_t r = 0; r < rings->size(); ++r) {
    const auto& pts = (*rings)[r].m_aPoints;
    const uint32_t base = (uint32_t)s.pts.size(), n = (uint32_t)pts.size();
    for (uint32_t i = 0; i < n; ++i) {
      s.pts.push_back(pts[i]);
      // Links wrap within the ring: for base 10 and n 4, vertex 13 is followed by 10.
      s.next.push_back(base + (i + 1) % n);
      s.prev.push_back(base + (i + n - 1) % n);
      s.ringOf.push_back(r);
    }
    s.ringSize.push_back(n);
  }
  const size_t total = s.pts.size();
  s.alive.assign(total, 1);
  s.pinned.assign(total, 0);
  s.version.assign(total, 0);
  if (pinned) {
    std::vector<cPointKey> keys;
    // Pins match by rounded position, so every vertex at a pinned place is kept, in whichever ring
    // it occurs.
    for (const auto& p : *pinned) keys.push_back(KeyOf(p));
    std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i < total; ++i)
      if (std::binary_search(keys.begin(), keys.end(), KeyOf(s.pts[i]))) s.pinned[i] = 1;
  }
  for (uint32_t i = 0; i < total; ++i) {
    s.vertexCells[s.CellOf(s.pts[i])].push_back(i);
    s.AddEdge(i, s.next[i]);
  }
  struct cItem {
    double area;
    uint32_t v, version;
    // priority_queue serves the largest item, so the comparison is inverted. Equal areas go by
    // lower index, which keeps the output repeatable.
    bool operator<(const cItem& o) const {
      if (area != o.area) return area > o.area;  // smallest first
      return v > o.v;
    }
  };
  std::priority_queue<cItem> queue;
  for (uint32_t i = 0; i < total; ++i)
    if (!s.pinned[i]) queue.push({s.Importance(i), i, 0});
  size_t count = total;
  while (count > targetVertices && !queue.empty()) {
    const cItem it = queue.top();
    queue.pop();
    const uint32_t v = it.v;
    // The queue cannot update entries in place. A changed vertex is pushed again with a higher
    // version, and the older entry is discarded here.
    if (!s.alive[v] || it.version != s.version[v]) continue;
    // The entry can be dropped for good, because a ring's size does not grow again.
    if (s.ringSize[s.ringOf[v]] <= minRingVertices) continue;
    if (!s.CanRemove(v)) {
      ++s.version[v];  // retried once a neighbour changes
      continue;
    }
    const uint32_t a = s.prev[v], b = s.next[v];
    s.alive[v] = 0;
    s.next[a] = b;
    s.prev[b] = a;
    s.AddEdge(a, b);
    --s.ringSize[s.ringOf[v]];
    --count;
    // Both neighbours now form different triangles, so they get a new version and a new area. This
    // also gives a neighbour that was refused earlier another chance.
    for (uint32_t w : {a, b}) {
      ++s.version[w];
      if (!s.pinned[w]) queue.push({s.Importance(w), w, s.version[w]});
    }
  }
  // Rebuild the rings from their first surviving point, in the original order.
  for (uint32_t r = 0, base = 0; r < rings->size(); ++r) {
    auto& ring = (*rings)[r];
    const uint32_t n = (uint32_t)ring.m_aPoints.size();
    std::vector<cGeoVector> kept;
    for (uint32_t i = 0; i < n; ++i)
      if (s.alive[base + i]) kept.push_back(s.pts[base + i]);
    ring.m_aPoints = std::move(kept);
    base += n;
  }
}

}  // namespace geodata
