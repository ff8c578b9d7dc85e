// The facilities of the world (cities and their dependent facilities), their harbours, and the
// static strategic points with their visible corners and distance tables.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "core/globe_geometry.h"
#include "navigation/map_graph.h"
#include "navigation/route_finder.h"
#include "navigation/visibility.h"
#include "tools/worldgen/worldgen.h"
#include "tools/worldgen/worldgen_tables.h"

namespace worldgen {

using namespace geodata;

i32 NationOfPoint(const cWorld& world, const std::vector<cPointInRings>& countries, cGeoVector p,
                  const std::string& cc);
i32 IncomeOfPopulation(u32 population);

namespace {

constexpr size_t kVisibleListMax = 48;  // nearest visible corners kept per static point
constexpr u32 kMaxStaticLand = 520, kMaxStaticSea = 360;

void ToF3(cGeoVector p, f32 out[3]) {
  out[0] = (f32)p.x;
  out[1] = (f32)p.y;
  out[2] = (f32)p.z;
}

cGeoVector Move(cGeoVector p, double bearingRad, double km) {
  const cGeoVector k = std::fabs(p.z) < 0.99 ? cGeoVector{0, 0, 1} : cGeoVector{1, 0, 0};
  const cGeoVector east = Normalise(Cross(k, p)), north = Cross(p, east);
  const cGeoVector d = east * std::cos(bearingRad) + north * std::sin(bearingRad);
  const double a = km * kKm;
  return Normalise(p * std::cos(a) + d * std::sin(a));
}

struct cContext {
  std::vector<cGeoRing> rings;
  cEdgeIndex index;
  cPointInRings land;
};

// A land spot at the given distance from a city, reachable in a straight line over land.
bool FindLandSpot(const cContext& c, cGeoVector city, double km, int salt, cGeoVector* out) {
  for (int k = 0; k < 16; ++k) {
    const double b = (salt * 2.39996 + k * 0.3927);
    const cGeoVector p = Move(city, b, km);
    if (c.land.Contains(p) && !c.index.IsSegmentBlocked(city, p)) {
      *out = p;
      return true;
    }
  }
  return false;
}

// The harbour of a coastal city: out at sea, 15 km from the nearest coast, on its sea side.
bool FindHarbour(const cContext& c, cGeoVector city, cGeoVector* harbour, cGeoVector* shore) {
  u32 ring, i;
  cGeoVector q;
  if (!c.index.FindNearestEdge(city, 50.0 * kKm, &ring, &i, &q)) return false;
  const auto& pts = c.rings[ring].m_aPoints;
  const cGeoVector t = Normalise(pts[(i + 1) % pts.size()] - pts[i]);
  const cGeoVector seaDir = Normalise(Cross(q, t));
  const cGeoVector h = Normalise(q + seaDir * (15.0 * kKm));
  if (c.land.Contains(h) || c.index.IsSegmentBlocked(Normalise(q + seaDir * (0.2 * kKm)), h)) return false;
  u32 r2, i2;
  cGeoVector q2;
  if (c.index.FindNearestEdge(h, 9.9 * kKm, &r2, &i2, &q2)) return false;  // too close to another shore
  *harbour = h;
  *shore = Normalise(q - seaDir * (2.0 * kKm));
  if (!c.land.Contains(*shore)) *shore = city;
  return true;
}

}  // namespace

bool PlaceFacilities(cWorld* world, std::string* error) {
  cContext c;
  c.rings = RingsOfGraph(world->m_Graph);
  c.index.Build(c.rings);
  c.land.Build(c.rings);
  std::vector<cPointInRings> countries;
  for (const auto& f : world->m_aCountries) countries.emplace_back(f.m_aRings);

  auto& fac = world->m_aFacilities;
  fac.clear();
  std::vector<cGeoVector> shores(world->m_aCities.size());
  for (size_t i = 0; i < world->m_aCities.size(); ++i) {
    const cCity& city = world->m_aCities[i];
    cFacility f;
    f.m_uType = 1;
    f.m_sName = city.m_sName;
    f.m_vPos = city.m_vPos;
    f.m_uOwner = (u8)NationOfPoint(*world, countries, city.m_vPos, city.m_sCountry);
    f.m_iPopulation = IncomeOfPopulation(city.m_uPopulation);
    f.m_iCity = (i32)i;
    cGeoVector h, shore;
    if (FindHarbour(c, city.m_vPos, &h, &shore)) {
      f.m_uHarbours = 1;
      f.m_vPointA = h;
      shores[i] = shore;
    }
    fac.push_back(f);
  }
  const size_t cityCount = fac.size();
  // Neighbours: the nearest cities within 1500 km.
  for (size_t i = 0; i < cityCount; ++i) {
    std::vector<std::pair<double, size_t>> near;
    for (size_t j = 0; j < cityCount; ++j)
      if (j != i) {
        const double a = AngleBetween(fac[i].m_vPos, fac[j].m_vPos);
        if (a < 1500.0 * kKm) near.push_back({a, j});
      }
    std::sort(near.begin(), near.end());
    for (size_t k = 0; k < near.size() && k < 8; ++k) fac[i].m_aNeighbours[k] = (i16)near[k].second;
  }
  // Dependent facilities by importance, within the slots that remain.
  std::vector<size_t> bySize(cityCount);
  for (size_t i = 0; i < cityCount; ++i) bySize[i] = i;
  std::stable_sort(bySize.begin(), bySize.end(),
                   [&](size_t a, size_t b) { return fac[a].m_iPopulation > fac[b].m_iPopulation; });
  auto add = [&](size_t city, u8 type, const char* what, double km, int salt) {
    if (fac.size() >= kFacilitySlots) return false;
    cFacility f;
    f.m_uType = type;
    f.m_uOwner = fac[city].m_uOwner;
    f.m_iParent = (i32)city;
    f.m_sName = (fac[city].m_sName.substr(0, 31 - std::strlen(what) - 1) + " " + what);
    if (type == 4) {
      f.m_vPos = shores[city];
      f.m_vPointA = fac[city].m_vPointA;
    } else {
      if (!FindLandSpot(c, fac[city].m_vPos, km, salt, &f.m_vPos)) return false;
      f.m_vPointA = Normalise(fac[city].m_vPos + f.m_vPos);
    }
    fac.push_back(f);
    return true;
  };
  std::vector<u32> nukesLeft(64, 0);
  for (u32 i = 0; i < kNuclearPowerCount; ++i) nukesLeft[(size_t)kNuclearPowers[i].nation] = kNuclearPowers[i].bases;
  // Nuclear bases first (few), then shipyards of the large ports, a barracks at each nation's largest
  // city, aviation factories of the largest cities, an airbase for each nation and the largest
  // cities, and barracks for the other cities of a million people while slots remain.
  for (size_t i : bySize)
    if (nukesLeft[fac[i].m_uOwner] > 0 && add(i, 6, "Nuclear Base", 150.0, 3)) --nukesLeft[fac[i].m_uOwner];
  // Ships built in a shipyard must reach the oceans: its harbour must see sea corners that a flood
  // from the mid-Atlantic reaches (the Caspian's harbours do not).
  std::vector<u32> ocean(g_nMapNodes, kUnreachable);
  {
    f32 mid[3];
    ToF3(FromLatLonDegrees(30.0, -40.0), mid);
    FloodRouteCosts(mid, true, THREAD_SLOT_MAIN, nullptr, 0, false);
    const cRouteVertexState* st = GetRouteVertexStates(THREAD_SLOT_MAIN);
    for (u32 v = 0; v < g_nMapNodes; ++v) ocean[v] = st[v].m_nCost;
  }
  auto reachesOcean = [&](cGeoVector h) {
    f32 p[3];
    ToF3(h, p);
    u16 buf[512];
    u32 count = 0;
    FindVisibleCoastVertices(p, buf, 512, &count, true, nullptr, 0, nullptr, nullptr, THREAD_SLOT_MAIN);
    for (u32 k = 0; k < count; ++k)
      if (ocean[buf[k]] < kUnreachable) return true;
    return false;
  };
  for (size_t i : bySize)
    if (fac[i].m_iPopulation >= 6000 && fac[i].m_uHarbours > 0 && reachesOcean(fac[i].m_vPointA))
      add(i, 4, "Shipyard", 0.0, 0);
  std::vector<u8> hasBarracks(fac.size(), 0), nationServed(64, 0);
  for (size_t i : bySize)  // every nation's largest city first
    if (fac[i].m_uOwner > 0 && fac[i].m_uOwner < 64 && !nationServed[fac[i].m_uOwner] && add(i, 3, "Barracks", 25.0, 0))
      nationServed[fac[i].m_uOwner] = hasBarracks[i] = 1;
  for (size_t i : bySize)
    if (fac[i].m_iPopulation >= 16000) add(i, 5, "Aviation", 40.0, 1);
  std::vector<u8> airServed(64, 0);
  for (size_t i : bySize)
    if ((fac[i].m_iPopulation >= 14000 || (fac[i].m_uOwner > 0 && fac[i].m_uOwner < 64 && !airServed[fac[i].m_uOwner])) &&
        add(i, 2, "Airbase", 50.0, 2))
      airServed[fac[i].m_uOwner] = 1;
  for (size_t i : bySize)
    if (!hasBarracks[i] && fac[i].m_iPopulation >= 6500) add(i, 3, "Barracks", 25.0, 0);
  size_t counts[7] = {};
  for (const auto& f : fac) ++counts[f.m_uType];
  Progress("facilities: %zu cities, %zu airbases, %zu barracks, %zu shipyards, %zu aviation factories, %zu nuclear bases",
           counts[1], counts[2], counts[3], counts[4], counts[5], counts[6]);
  if (fac.size() > kFacilitySlots) {
    *error = "too many facilities";
    return false;
  }
  return true;
}

namespace {

// The game's cost of a straight leg: max(1, truncate(angle x 20000)) in single precision.
u32 StraightUnits(const f32 a[3], const f32 b[3]) {
  const u32 u = (u32)(AngleBetweenUnitVectors(a, b) * 20000.0f);
  return u < 1 ? 1 : u;
}

// The game's side test: true when the point lies on the requested side of the nearest coast
// (moved onto it when it was just off); points that fail are not used.
bool OnSide(cGeoVector* p, bool sea) {
  f32 f[3];
  ToF3(*p, f);
  u16 vertex;
  u8 near;
  if (!CheckCoastSide(f, sea, &vertex, &near, THREAD_SLOT_MAIN)) return false;
  *p = Normalise({f[0], f[1], f[2]});
  return true;
}

}  // namespace

bool BuildStrategicPoints(cWorld* world, std::string* error) {
  cContext c;
  c.rings = RingsOfGraph(world->m_Graph);
  c.index.Build(c.rings);
  c.land.Build(c.rings);
  auto& land = world->m_aLandPoints;
  auto& sea = world->m_aSeaPoints;
  land.clear();
  sea.clear();
  auto& fac = world->m_aFacilities;
  // Cities' route points; their facilities share the city's point (they stand within 150 km).
  std::vector<u16> cityPoint(fac.size(), 0xFFFF);
  u32 dropped = 0;
  for (size_t i = 0; i < fac.size(); ++i) {
    if (fac[i].m_uType != 1) continue;
    cGeoVector pos = fac[i].m_vPos;
    if (!OnSide(&pos, false)) {
      *error = "city off the land by the coast-side test: " + fac[i].m_sName;
      return false;
    }
    cityPoint[i] = (u16)land.size();
    land.push_back({pos, 1, {}, fac[i].m_sName});
    cGeoVector h = fac[i].m_vPointA;
    if (fac[i].m_uHarbours > 0 && sea.size() < kMaxStaticSea && OnSide(&h, true)) {
      fac[i].m_vPointA = h;
      fac[i].m_uWordC = (u16)(kLandPoints + sea.size());
      sea.push_back({h, 2, {}, fac[i].m_sName + " harbour"});
    } else {
      if (fac[i].m_uHarbours > 0) ++dropped;
      fac[i].m_uHarbours = 0;
      fac[i].m_vPointA = {0, 0, 0};
    }
  }
  for (size_t i = 0; i < fac.size(); ++i) {
    fac[i].m_uRoutePoint = fac[i].m_uType == 1 ? cityPoint[i] : cityPoint[(size_t)fac[i].m_iParent];
    if (fac[i].m_uType == 4) {
      const cFacility& city = fac[(size_t)fac[i].m_iParent];
      fac[i].m_uWordC = city.m_uWordC;
      if (city.m_uHarbours == 0) {
        *error = "shipyard without a harbour: " + fac[i].m_sName;
        return false;
      }
      fac[i].m_vPointA = city.m_vPointA;
    }
  }
  // Inland points spread over the continents, and open-sea points for patrols and staging.
  for (double lat = -56; lat <= 72; lat += 6.0)
    for (double lon = -180; lon < 180; lon += 6.0 / std::max(0.3, std::cos(lat * M_PI / 180))) {
      cGeoVector p = FromLatLonDegrees(lat, lon);
      u32 r, i;
      cGeoVector q;
      if (c.land.Contains(p)) {
        if (land.size() >= kMaxStaticLand) continue;
        bool nearCity = false;
        for (const auto& lp : land)
          if (AngleBetween(lp.m_vPos, p) < 350.0 * kKm) nearCity = true;
        if (!nearCity && !c.index.FindNearestEdge(p, 30.0 * kKm, &r, &i, &q) && OnSide(&p, false))
          land.push_back({p, 1, {}, "inland"});
      } else if (lat > -60 && lat < 70 && std::fmod(lat + 56, 12.0) == 0.0) {
        if (sea.size() >= kMaxStaticSea) continue;
        if (!c.index.FindNearestEdge(p, 150.0 * kKm, &r, &i, &q) && OnSide(&p, true))
          sea.push_back({p, 2, {}, "open sea"});
      }
    }
  // Visible corners of every point by the game's sweep; the static list keeps the nearest ones.
  std::vector<cStrategicPoint*> all;
  for (auto& p : land) all.push_back(&p);
  for (auto& p : sea) all.push_back(&p);
  std::atomic<size_t> next{0};
  auto visible = [&](i32 slot) {
    std::vector<u16> buf(512);
    for (size_t k; (k = next.fetch_add(1)) < all.size();) {
      f32 pos[3];
      ToF3(all[k]->m_vPos, pos);
      u32 count = 0;
      FindVisibleCoastVertices(pos, buf.data(), 512, &count, all[k]->m_uKind == 2, nullptr, 0, nullptr, nullptr, slot);
      std::vector<std::pair<f32, u16>> byAngle;
      for (u32 j = 0; j < count; ++j) byAngle.push_back({AngleBetweenUnitVectors(pos, g_aMapNodes[buf[j]].m_afPos), buf[j]});
      std::sort(byAngle.begin(), byAngle.end());
      if (byAngle.size() > kVisibleListMax) byAngle.resize(kVisibleListMax);
      all[k]->m_aVertices.clear();
      for (const auto& v : byAngle) all[k]->m_aVertices.push_back(v.second);
      std::sort(all[k]->m_aVertices.begin(), all[k]->m_aVertices.end());
    }
  };
  std::vector<std::thread> threads;
  for (i32 slot = 0; slot < THREAD_SLOT_COUNT; ++slot) threads.emplace_back(visible, slot);
  for (auto& t : threads) t.join();
  threads.clear();
  size_t listTotal = 0;
  for (auto* p : all) listTotal += p->m_aVertices.size();
  if (listTotal > kStaticListSize) {
    *error = "static vertex lists overflow";
    return false;
  }
  // Tables: the game's flood from each point's corners; the entry [i][j] (i the larger) is the best
  // flooded corner of j plus its straight leg, as the game fills the row of a new point.
  auto fill = [&](std::vector<cStrategicPoint>& pts, bool isSea, std::vector<u32>* table) {
    const size_t n = pts.size();
    table->assign(n * n, kUnreachable);
    std::atomic<size_t> job{0};
    auto work = [&](i32 slot) {
      for (size_t i; (i = job.fetch_add(1)) < n;) {
        f32 pi[3];
        ToF3(pts[i].m_vPos, pi);
        FloodRouteCosts(pi, isSea, slot, pts[i].m_aVertices.data(), (u32)pts[i].m_aVertices.size(), false);
        const cRouteVertexState* st = GetRouteVertexStates(slot);
        (*table)[i * n + i] = 0;
        for (size_t j = 0; j < i; ++j) {
          f32 pj[3];
          ToF3(pts[j].m_vPos, pj);
          u32 best = kUnreachable;
          for (u16 v : pts[j].m_aVertices)
            if (st[v].m_nCost < kUnreachable)
              best = std::min(best, st[v].m_nCost + StraightUnits(g_aMapNodes[v].m_afPos, pj));
          (*table)[i * n + j] = (*table)[j * n + i] = best;
        }
      }
    };
    for (i32 slot = 0; slot < THREAD_SLOT_COUNT; ++slot) threads.emplace_back(work, slot);
    for (auto& t : threads) t.join();
    threads.clear();
  };
  fill(land, false, &world->m_aLandTable);
  fill(sea, true, &world->m_aSeaTable);
  Progress("strategic points: %zu land, %zu sea, %zu listed corners, %u harbours failed the side test", land.size(),
           sea.size(), listTotal, dropped);
  return true;
}

void BuildRegions(cWorld* world) {
  struct cOutline {
    const char* name;
    std::vector<std::pair<double, double>> latLon;
  };
  // The three coastal engagement regions: the seas where the operations put fleets against land armies.
  const cOutline outlines[] = {
      {"Persian Gulf", {{30.5, 47.5}, {30.0, 50.5}, {27.0, 57.5}, {24.5, 59.0}, {22.5, 59.8}, {23.0, 56.0},
                        {24.0, 51.0}, {26.0, 49.5}, {28.5, 48.0}}},
      {"Eastern Mediterranean", {{37.5, 22.0}, {41.5, 26.5}, {41.5, 29.5}, {37.0, 36.5}, {31.0, 35.0},
                                 {30.8, 29.0}, {31.5, 24.0}, {32.5, 20.0}, {35.0, 21.0}}},
      {"Caribbean and Gulf of Mexico", {{30.8, -98.0}, {31.0, -81.0}, {26.0, -79.0}, {21.0, -70.0},
                                        {18.5, -63.0}, {11.0, -60.5}, {9.5, -75.0}, {8.0, -78.0},
                                        {8.8, -83.5}, {15.5, -88.5}, {18.5, -96.0}, {24.0, -98.5}}},
  };
  world->m_aRegions.clear();
  for (const auto& o : outlines) {
    cRegion r;
    r.m_sName = o.name;
    for (const auto& ll : o.latLon) r.m_aOutline.push_back(FromLatLonDegrees(ll.first, ll.second));
    r.m_aOutline.push_back(r.m_aOutline.front());
    world->m_aRegions.push_back(r);
  }
}

}  // namespace worldgen
