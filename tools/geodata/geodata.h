#pragma once
// telvaro_geodata: the geographic extraction shared by the world generator and the globe-mesh
// generator. Everything works on unit vectors of the shared globe mapping (core/globe_mapping.h),
// in double precision.
//
// Typical use:
//   std::vector<cGeoFeature> land;
//   LoadTopoJsonFeatures("land-50m.json", "land", &land, &err);   // decode arcs, rings per feature
//   std::vector<cGeoRing> rings = CollectRings(land);
//   StitchRings(&rings);          // join rings cut at ±180°, drop Antarctica's meridian/pole edges
//   CleanRings(&rings);           // duplicates, spikes, rings under three vertices
//   OrientRings(&rings);          // sea on the left walking from a vertex to its next
//   SimplifyRings(&rings, 20000); // topology-preserving, on the sphere
//   cPointInRings land(rings);    // point-in-land queries
#include <cstdint>
#include <string>
#include <vector>

namespace geodata {

struct cGeoVector {
  double x = 0.0, y = 0.0, z = 0.0;
};

inline cGeoVector operator+(cGeoVector a, cGeoVector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline cGeoVector operator-(cGeoVector a, cGeoVector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline cGeoVector operator*(cGeoVector a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(cGeoVector a, cGeoVector b);
cGeoVector Cross(cGeoVector a, cGeoVector b);
double Length(cGeoVector a);
cGeoVector Normalise(cGeoVector a);
// Great-circle angle between two unit vectors, in radians (robust for tiny and near-antipodal angles).
double AngleBetween(cGeoVector a, cGeoVector b);
cGeoVector FromLatLonDegrees(double latDeg, double lonDeg);
void ToLatLonDegrees(cGeoVector v, double* latDeg, double* lonDeg);

// A closed ring of unit vectors; the closing point is not repeated. After OrientRings the sea lies on
// the left walking from a point to the next, seen from outside the globe.
struct cGeoRing {
  std::vector<cGeoVector> m_aPoints;
  bool m_bHole = false;  // a hole of its polygon in the source (a lake inside land)
};

// One feature of a TopoJSON object (a country, or the one land multipolygon): its id and name
// properties as strings (empty when absent) and its rings in source orientation.
struct cGeoFeature {
  std::string m_sId;
  std::string m_sName;
  std::vector<cGeoRing> m_aRings;
};

// Decodes the named object of a TopoJSON file (quantised arcs, delta-encoded) into features.
// Polygon and MultiPolygon geometries are read; others are skipped. False with a message on failure.
bool LoadTopoJsonFeatures(const std::string& path, const std::string& objectName,
                          std::vector<cGeoFeature>* out, std::string* error);
// The same from TopoJSON text already in memory.
bool ParseTopoJsonFeatures(const std::string& text, const std::string& objectName,
                           std::vector<cGeoFeature>* out, std::string* error);

std::vector<cGeoRing> CollectRings(const std::vector<cGeoFeature>& features);

// Joins rings that the source cut along the ±180° meridian (their shared meridian edges cancel in 3D)
// and removes Antarctica's artificial edges: edges along the pole line (both ends south of -89.9°) and
// edges along the ±180° meridian south of -60°. Rings are rebuilt from the remaining edges.
void StitchRings(std::vector<cGeoRing>* rings);

// Removes repeated points (closer than ~1 m), spikes (a point whose neighbours coincide, or which
// turns back by almost 180°) and rings left with fewer than three points.
void CleanRings(std::vector<cGeoRing>* rings);

// Signed area in steradians of the region on the left of the ring (positive when the ring runs
// counterclockwise around its smaller side, seen from outside). Land rings come out with the land on
// the right when the sea is on the left.
double SphericalSignedArea(const cGeoRing& ring);
// Area of the smaller side of the ring in km² (globe radius 6371 km).
double RingAreaKm2(const cGeoRing& ring);

// Orients every ring so that the sea lies on the left: an outer ring of land runs clockwise around
// its land (negative signed area), a hole (a lake) counterclockwise around its water.
void OrientRings(std::vector<cGeoRing>* rings);

// Simplifies all rings together on the sphere (Visvalingam-Whyatt by triangle area) until at most
// targetVertices remain, never making two edges cross and never moving an edge across another
// vertex; every ring keeps at least minRingVertices. Points listed in pinned (exact values) are kept.
void SimplifyRings(std::vector<cGeoRing>* rings, size_t targetVertices, size_t minRingVertices = 4,
                   const std::vector<cGeoVector>* pinned = nullptr);

// Total number of points of all rings.
size_t CountRingPoints(const std::vector<cGeoRing>& rings);

// Whether two great-circle segments (each shorter than π) cross properly (touching ends do not count).
bool DoSegmentsCross(cGeoVector a, cGeoVector b, cGeoVector c, cGeoVector d);

// Point-in-polygon over a set of rings by crossing parity along the meridian towards the north pole
// (which lies in the sea): inside = an odd number of ring edges cross the arc from the point to the
// pole. Rings may come in any orientation; holes are just more rings.
class cPointInRings {
 public:
  cPointInRings() = default;
  explicit cPointInRings(const std::vector<cGeoRing>& rings) { Build(rings); }
  void Build(const std::vector<cGeoRing>& rings);
  bool Contains(cGeoVector p) const;
  bool IsEmpty() const { return m_aEdges.empty(); }

 private:
  struct cEdge {
    double lat0, lon0, lat1, lon1;
  };
  static constexpr int kBins = 720;
  std::vector<cEdge> m_aEdges;
  std::vector<std::vector<uint32_t>> m_aBins;
};

// Index of ring edges for crossing and nearest-edge queries (a hashed 3D grid).
class cEdgeIndex {
 public:
  explicit cEdgeIndex(double cellSize = 0.02) : m_fCell(cellSize) {}
  // The rings must outlive the index.
  void Build(const std::vector<cGeoRing>& rings);
  const std::vector<cGeoRing>* Rings() const { return m_pRings; }
  // True when the segment a-b properly crosses any indexed edge.
  bool IsSegmentBlocked(cGeoVector a, cGeoVector b) const;
  // Nearest point of any edge to p: ring, index of the edge's first point and the point; false when
  // no edge lies within maxAngle.
  bool FindNearestEdge(cGeoVector p, double maxAngle, uint32_t* ring, uint32_t* index,
                       cGeoVector* nearest) const;

 private:
  struct cRef {
    uint32_t ring, index;
  };
  void Cells(cGeoVector a, cGeoVector b, std::vector<uint64_t>* out) const;
  double m_fCell;
  const std::vector<cGeoRing>* m_pRings = nullptr;
  std::vector<std::pair<uint64_t, cRef>> m_aCellRefs;  // sorted by cell key
};

// Nearest point to p on the great-circle segment a-b.
cGeoVector NearestPointOnSegment(cGeoVector p, cGeoVector a, cGeoVector b);

}  // namespace geodata
