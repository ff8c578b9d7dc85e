// Cities of the world: the towns the operations name, each nation's principal cities, capitals and
// large cities elsewhere, then the largest remaining towns for even cover. Owners from the country
// polygons, incomes from the real populations.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/math_random.h"
#include "tools/worldgen/worldgen.h"
#include "tools/worldgen/worldgen_tables.h"

namespace worldgen {

using namespace geodata;

namespace {

constexpr size_t kCityBudget = 300;

struct cTown {
  u32 id;
  std::string name, cc, fc, admin;
  u32 pop;
  cGeoVector pos;
};

std::vector<cTown> ReadTowns(const std::string& tsv) {
  std::vector<cTown> towns;
  std::ifstream in(tsv);
  std::string line;
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    std::string f[8];
    for (auto& s : f) std::getline(ss, s, '\t');
    if (f[7].empty()) continue;
    towns.push_back({(u32)std::stoul(f[0]), f[1], f[2], f[3], f[4], (u32)std::stoul(f[5]),
                     FromLatLonDegrees(std::atof(f[6].c_str()), std::atof(f[7].c_str()))});
  }
  return towns;
}

// Moves a town that the simplified coast leaves in the sea a few km inland.
bool PutOnLand(const cEdgeIndex& index, const cPointInRings& land, cGeoVector* p) {
  if (land.Contains(*p)) return true;
  u32 ring, i;
  cGeoVector q;
  const auto& rings = *index.Rings();
  if (!index.FindNearestEdge(*p, 0.04, &ring, &i, &q)) return false;
  const auto& pts = rings[ring].m_aPoints;
  const cGeoVector t = Normalise(pts[(i + 1) % pts.size()] - pts[i]);
  const cGeoVector inland = Normalise(Cross(t, q));
  for (double km : {4.0, 8.0, 15.0, 25.0}) {
    const cGeoVector c = Normalise(q + inland * (km * kKm));
    if (land.Contains(c)) {
      *p = c;
      return true;
    }
  }
  return false;
}

}  // namespace

i32 NationOfPoint(const cWorld& world, const std::vector<cPointInRings>& countries, cGeoVector p,
                  const std::string& cc) {
  for (size_t i = 0; i < world.m_aCountries.size(); ++i) {
    if (countries[i].IsEmpty() || !countries[i].Contains(p)) continue;
    return NationOfCountry(world.m_aCountries[i].m_sId, world.m_aCountries[i].m_sName, p);
  }
  return NationOfIsoAlpha2(cc, p);
}

bool ChooseCities(const std::string& citiesTsv, cWorld* world, std::string* error) {
  std::vector<cTown> towns = ReadTowns(citiesTsv);
  if (towns.empty()) {
    *error = "no towns in " + citiesTsv;
    return false;
  }
  const std::vector<cGeoRing> rings = RingsOfGraph(world->m_Graph);
  cEdgeIndex index;
  index.Build(rings);
  cPointInRings land(rings);
  std::vector<cPointInRings> countries;
  for (const auto& c : world->m_aCountries) countries.emplace_back(c.m_aRings);

  std::map<u32, size_t> byId;
  for (size_t i = 0; i < towns.size(); ++i) byId[towns[i].id] = i;
  std::vector<size_t> order(towns.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return towns[a].pop > towns[b].pop; });

  std::vector<cCity> chosen;
  std::set<u32> taken;
  auto tooClose = [&](cGeoVector p, double km) {
    for (const auto& c : chosen)
      if (AngleBetween(c.m_vPos, p) < km * kKm) return true;
    return false;
  };
  auto take = [&](const cTown& t, const char* name, bool required) {
    if (taken.count(t.id)) return true;
    cCity c;
    c.m_uGeoId = t.id;
    c.m_sName = name ? name : t.name;
    c.m_sCountry = t.cc;
    c.m_sAdmin = t.admin;
    c.m_uPopulation = t.pop;
    c.m_vPos = t.pos;
    c.m_bRequired = required;
    c.m_bCapital = t.fc == "PPLC";
    if (!PutOnLand(index, land, &c.m_vPos)) return false;
    taken.insert(t.id);
    chosen.push_back(c);
    return true;
  };

  for (u32 k = 0; k < kRequiredCityCount; ++k) {
    const cRequiredCity& r = kRequiredCities[k];
    auto it = byId.find(r.geoId);
    if (it == byId.end() || !take(towns[it->second], r.name, true)) {
      *error = std::string("required city missing or off the land: ") + r.name;
      return false;
    }
    // Moscow and its like have a real population of 0 in a few records; keep what the table says.
  }
  // Each nation's principal cities, by the size of its urban population.
  std::map<i32, std::vector<size_t>> byNation;
  std::map<i32, double> nationPop;
  std::map<std::string, std::vector<size_t>> byCountry;
  for (size_t i : order) {
    const i32 n = NationOfIsoAlpha2(towns[i].cc, towns[i].pos);
    byCountry[towns[i].cc].push_back(i);
    if (n <= 0) continue;
    byNation[n].push_back(i);
    nationPop[n] += towns[i].pop;
  }
  for (auto& [n, list] : byNation) {
    const size_t want = (size_t)std::clamp(std::lround(0.75 * std::sqrt(nationPop[n] / 1e6)), 2l, 12l);
    size_t have = 0;
    for (const auto& c : chosen)
      if (NationOfIsoAlpha2(c.m_sCountry, c.m_vPos) == n) ++have;
    for (size_t i : list) {
      if (have >= want) break;
      if (taken.count(towns[i].id) || tooClose(towns[i].pos, 80.0)) continue;
      if (take(towns[i], nullptr, false)) ++have;
    }
  }
  // Capitals and large cities of the other countries.
  const size_t principal = chosen.size();
  for (auto& [cc, list] : byCountry) {
    if (NationOfIsoAlpha2(cc, towns[list[0]].pos) > 0) continue;
    for (size_t i : list)
      if (towns[i].fc == "PPLC" && towns[i].pop >= 150000 && !tooClose(towns[i].pos, 200.0)) take(towns[i], nullptr, false);
    const cTown& big = towns[list[0]];
    if (big.pop >= 2500000 && !tooClose(big.pos, 400.0)) take(big, nullptr, false);
  }
  const size_t capitals = chosen.size() - principal;
  // Even cover: the largest remaining towns far from every chosen city.
  for (double spacing : {1100.0, 900.0}) {
    for (size_t i : order) {
      if (chosen.size() >= kCityBudget) break;
      if (towns[i].pop < 100000 || taken.count(towns[i].id) || tooClose(towns[i].pos, spacing)) continue;
      take(towns[i], nullptr, false);
    }
  }
  // Unique ASCII names of at most 31 characters with unique hashes.
  std::set<std::string> names;
  std::set<u32> hashes;
  for (const auto& c : chosen)
    if (c.m_bRequired) {
      names.insert(c.m_sName);
      hashes.insert(HashStringOneAtATime(c.m_sName.c_str()));
    }
  std::vector<cCity> out;
  for (auto& c : chosen) {
    if (!c.m_bRequired) {
      std::string n = c.m_sName.substr(0, 31);
      if (names.count(n) || hashes.count(HashStringOneAtATime(n.c_str()))) n = (n.substr(0, 27) + " " + c.m_sCountry).substr(0, 31);
      if (names.count(n) || hashes.count(HashStringOneAtATime(n.c_str()))) continue;
      c.m_sName = n;
      names.insert(n);
      hashes.insert(HashStringOneAtATime(n.c_str()));
    }
    out.push_back(c);
  }
  world->m_aCities = std::move(out);
  Progress("cities: %zu chosen from %zu GeoNames towns (%u named, %zu principal, %zu capitals and large)",
           world->m_aCities.size(), towns.size(), kRequiredCityCount, principal - kRequiredCityCount, capitals);
  return true;
}

i32 IncomeOfPopulation(u32 population) {
  // Income in $M a year: a town of a million pays for about five armies a year, the largest
  // cities reach the garrison sizes of the big tiles.
  const double m = population / 1e6;
  return (i32)std::clamp(std::lround(2500.0 + 4000.0 * std::pow(m, 0.75)), 2500l, 40000l);
}

}  // namespace worldgen
