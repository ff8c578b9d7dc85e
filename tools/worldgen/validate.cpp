// The rules the game's readers and route finder rely on; the build fails when one breaks.
#include <algorithm>
#include <set>

#include "core/math_random.h"
#include "tools/worldgen/worldgen.h"
#include "tools/worldgen/worldgen_tables.h"

namespace worldgen {

using namespace geodata;

// Stops at the first broken rule and leaves its message in *error; on success *error is not
// touched. The order matters, since the index checks in the first loop let the later geometry
// follow m_aNext without leaving the arrays.
bool ValidateWorld(const cWorld& w, std::string* error) {
  const cGraph& g = w.m_Graph;
  const u32 n = g.Size();
  auto fail = [&](const std::string& m) {
    *error = m;
    return false;
  };
  if (n == 0 || n > kMaxNodes) return fail("graph size");
  size_t links = 0;
  for (u32 i = 0; i < n; ++i) {
    if (g.m_aNext[i] >= n || g.m_aPrev[i] >= n) return fail("chain index out of range");
    // Holding for every vertex, this makes m_aNext one-to-one, so two chains cannot merge and each
    // walk returns to its start.
    if (g.m_aPrev[g.m_aNext[i]] != i) return fail("chain not closed at " + std::to_string(i));
    // An edge's cost is stored at both of its ends, and the two copies must agree.
    if (g.m_aCostNext[i] != g.m_aCostPrev[g.m_aNext[i]] || g.m_aCostNext[i] < 1) return fail("edge cost");
    for (int set = 0; set < 2; ++set) {
      const auto& l = set ? g.m_aLinksB : g.m_aLinksA;
      if (l[i].size() > kMaxLinksPerSet) return fail("too many links at a vertex");
      // Each direction counts as an entry, so one link between two vertices uses two of kMaxLinks.
      links += l[i].size();
      for (u32 t : l[i]) {
        // The range test comes first because l[t] is read next.
        if (t >= n || t == i) return fail("link target");
        const auto& back = l[t];
        if (std::find(back.begin(), back.end(), i) == back.end()) return fail("link not symmetric");
        // FillMapGraph stores this cost in 16 bits, where 65536 would wrap to 0.
        if (RouteUnits(g.m_aPos[i], g.m_aPos[t]) > 0xFFFF) return fail("link too long");
      }
    }
  }
  if (links > kMaxLinks) return fail("too many links");
  // No two coastline edges cross.
  const std::vector<cGeoRing> rings = RingsOfGraph(g);
  cEdgeIndex index;
  index.Build(rings);
  for (u32 i = 0; i < n; ++i) {
    const cGeoVector a = g.m_aPos[i], b = g.m_aPos[g.m_aNext[i]];
    // Shrink the edge a little so that its own neighbours' shared ends do not count.
    const cGeoVector a2 = Normalise(a + (b - a) * 1e-4), b2 = Normalise(b + (a - b) * 1e-4);
    if (index.IsSegmentBlocked(a2, b2)) return fail("coastline edges cross at vertex " + std::to_string(i));
  }
  // Cities: the named ones exist, names unique and short, hashes unique.
  std::set<std::string> names;
  std::set<u32> hashes;
  for (const auto& f : w.m_aFacilities) {
    if (f.m_uType != 1) continue;
    // WriteFacilities copies at most 31 characters, so a longer name would be cut and no longer
    // match its hash.
    if (f.m_sName.empty() || f.m_sName.size() > 31) return fail("city name length: " + f.m_sName);
    for (char c : f.m_sName)
      if ((unsigned char)c < 0x20 || (unsigned char)c > 0x7e) return fail("city name not ASCII: " + f.m_sName);
    if (!names.insert(f.m_sName).second) return fail("duplicate city name: " + f.m_sName);
    if (!hashes.insert(HashStringOneAtATime(f.m_sName.c_str())).second) return fail("city hash clash: " + f.m_sName);
  }
  // The set holds type 1 facilities only, so another type bearing a required name does not count.
  for (u32 i = 0; i < kRequiredCityCount; ++i)
    if (!names.count(kRequiredCities[i].name)) return fail(std::string("missing city ") + kRequiredCities[i].name);
  if (w.m_aFacilities.size() > kFacilitySlots) return fail("facility slots");
  if (w.m_aLandPoints.size() > kLandPoints || w.m_aSeaPoints.size() > kSeaPoints) return fail("strategic points");
  if (w.m_aBridges.size() > kMaxBridges) return fail("bridges");
  size_t regionPoints = 0;
  for (const auto& r : w.m_aRegions) regionPoints += r.m_aOutline.size();
  if (w.m_aRegions.size() < 3 || regionPoints > 1000) return fail("regions");
  if (w.m_aLights.size() > 99999) return fail("city lights");
  Progress("validation: %u vertices, %zu link entries, %zu cities checked", n, links, names.size());
  return true;
}

}  // namespace worldgen
