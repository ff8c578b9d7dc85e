// Writing and reading back the world's data files.
#include "tools/worldgen/world_files.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/byte_order.h"
#include "core/math_random.h"
#include "navigation/ai_mesh.h"
#include "navigation/bridges.h"
#include "navigation/coast_bsp.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "navigation/regions.h"
#include "navigation/route_finder.h"
#include "view/city_lights_file.h"
#include "world/placement.h"

namespace worldgen {

using namespace geodata;

// The stages' budgets are the game's table capacities.
static_assert(kMaxNodes == MAP_NODE_CAPACITY && kMaxLinks == MAP_LINK_CAPACITY, "map capacities");
static_assert(kLandPoints == STRATEGIC_LAND_POINTS && kSeaPoints == STRATEGIC_SEA_POINTS &&
                  kStaticListSize == STRATEGIC_STATIC_VERTEX_CAPACITY,
              "strategic point capacities");
static_assert(kMaxBridges == BRIDGE_CAPACITY, "bridge capacity");

namespace {

// Byte buffer for the output files. The values are split by shifts, low byte first, so the bytes
// do not depend on the host's order: U16(0x1234) appends 0x34, then 0x12.
struct cOut {
  std::vector<u8> b;
  void U8(u8 v) { b.push_back(v); }
  void U16(u32 v) {
    b.push_back((u8)v);
    b.push_back((u8)(v >> 8));
  }
  void U32(u32 v) {
    for (int i = 0; i < 4; ++i) b.push_back((u8)(v >> (8 * i)));
  }
  void F32(double v) {
    const float f = (float)v;
    u32 u;
    // Copies the bits of the float; a cast would convert the number to an integer instead.
    std::memcpy(&u, &f, 4);
    U32(u);
  }
  void Vec(cGeoVector p) {
    F32(p.x);
    F32(p.y);
    F32(p.z);
  }
  void Zero(size_t n) { b.insert(b.end(), n, 0); }
};

// Reader matching cOut. The first read past the end clears ok for good: from then on Need refuses,
// reads give 0 and pos stays put, so a caller can read a whole record and test ok once.
struct cIn {
  std::vector<u8> b;
  size_t pos = 0;
  bool ok = true;
  bool Need(size_t n) {
    if (pos + n > b.size()) ok = false;
    return ok;
  }
  u32 U8() { return Need(1) ? b[pos++] : 0; }
  u32 U16() {
    if (!Need(2)) return 0;
    const u32 v = b[pos] | (b[pos + 1] << 8);
    pos += 2;
    return v;
  }
  u32 U32() {
    if (!Need(4)) return 0;
    u32 v = 0;
    for (int i = 0; i < 4; ++i) v |= (u32)b[pos + i] << (8 * i);
    pos += 4;
    return v;
  }
  double F32() {
    const u32 u = U32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  cGeoVector Vec() {
    // Declarators in one statement are initialised from left to right, so the three reads happen
    // in file order. As arguments of a function call their order would be open.
    const double x = F32(), y = F32(), z = F32();
    return {x, y, z};
  }
  void Skip(size_t n) {
    if (Need(n)) pos += n;
  }
};

// Writes to a temporary name beside the target and renames it at the end, so a failure while
// writing leaves a previous file at path as it was. The inner block closes the stream before the
// rename.
bool Save(const std::string& path, const cOut& o, std::string* error) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) {
      *error = "cannot write " + tmp;
      return false;
    }
    f.write((const char*)o.b.data(), (std::streamsize)o.b.size());
    if (!f) {
      *error = "cannot write " + tmp;
      return false;
    }
  }
  // With an error code the rename reports failure through ec and does not throw.
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    *error = "cannot rename " + tmp;
    return false;
  }
  return true;
}

bool Load(const std::string& path, cIn* in, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *error = "cannot open " + path;
    return false;
  }
  // Replaces the bytes only; pos and ok keep their values, so the caller passes a fresh cIn.
  in->b.assign(std::istreambuf_iterator<char>(f), {});
  return true;
}

void F3(cGeoVector p, f32 out[3]) {
  out[0] = (f32)p.x;
  out[1] = (f32)p.y;
  out[2] = (f32)p.z;
}

// The game's map graph tables from the generated graph.
bool FillMapGraph(const cGraph& g, std::string* error) {
  ClearMapGraph();
  // A first pass only counts the link entries, so a graph over capacity is refused before a table
  // element is written. The game's tables have already been cleared by then.
  u32 first = 0;
  for (u32 i = 0; i < g.Size(); ++i) first += (u32)(g.m_aLinksA[i].size() + g.m_aLinksB[i].size());
  if (g.Size() > MAP_NODE_CAPACITY || first > MAP_LINK_CAPACITY) {
    *error = "map graph over capacity";
    return false;
  }
  first = 0;
  for (u32 i = 0; i < g.Size(); ++i) {
    cMapNode& n = g_aMapNodes[i];
    std::memset(&n, 0, sizeof(n));
    F3(g.m_aPos[i], n.m_afPos);
    n.m_nNext = (u16)g.m_aNext[i];
    n.m_nPrev = (u16)g.m_aPrev[i];
    n.m_nNextCost = g.m_aCostNext[i];
    n.m_nPrevCost = g.m_aCostPrev[i];
    // Packs the count of A links from bit 1 and the index of the node's first link from bit 10.
    // The count has nine bits, which is why kMaxLinksPerSet is 511. With 3 links starting at entry
    // 5 the word is 6 + 5120 = 5126.
    n.m_nLinksA = ((u32)g.m_aLinksA[i].size() << 1) | (first << 10);
    // The B word carries its count and the two offset flags but no start, because the B links
    // follow the A links directly in the target table.
    n.m_nLinksB = (u32)g.m_aLinksB[i].size() | (g.m_aShortLand[i] ? MAPNODE_SHORT_LAND_OFFSET : 0) |
                  (g.m_aShortSea[i] ? MAPNODE_SHORT_SEA_OFFSET : 0);
    // A before B, in step with the single start index stored above.
    for (const auto* set : {&g.m_aLinksA[i], &g.m_aLinksB[i]})
      for (u32 w : *set) {
        g_anMapLinkTargets[first] = (u16)w;
        // Lossless for a graph that passed ValidateWorld, which limits a link to 0xFFFF units.
        g_anMapLinkCosts[first] = (u16)RouteUnits(g.m_aPos[i], g.m_aPos[w]);
        ++first;
      }
  }
  g_nMapNodes = g.Size();
  g_nMapLinks = first;
  return true;
}

bool FillRegions(const cWorld& w, std::string* error) {
  ClearMapRegions();
  u32 first = 0;
  for (u32 i = 0; i < w.m_aRegions.size(); ++i) {
    const auto& r = w.m_aRegions[i];
    // Tested before the region's points are copied, so neither table is overrun. On failure the
    // regions already copied stay in the tables, but g_nMapRegions is not set to the new count.
    if (i >= MAP_REGION_CAPACITY || first + r.m_aOutline.size() > MAP_REGION_POINT_CAPACITY) {
      *error = "regions over capacity";
      return false;
    }
    // The bounding sphere's centre is the sum of the outline points, normalised back onto the
    // globe. In a closed outline the repeated first point weighs twice, which moves the centre a
    // little but does no harm, as the radius is measured from the centre found.
    cGeoVector sum{0, 0, 0};
    for (const auto& p : r.m_aOutline) sum = sum + p;
    const cGeoVector c = Normalise(sum);
    double rad = 0;
    // Straight chord length through the globe, not an angle along its surface.
    for (const auto& p : r.m_aOutline) rad = std::max(rad, Length(p - c));
    cMapRegion& m = g_aMapRegions[i];
    m.m_nFirstPoint = first;
    m.m_nPoints = (u32)r.m_aOutline.size();
    F3(c, m.m_afCentre);
    // The margin keeps the farthest point inside after centre and points are rounded to floats.
    m.m_fRadius = (f32)(rad + 1e-3);
    for (const auto& p : r.m_aOutline) F3(p, g_aafRegionPoints[first++]);
  }
  g_nMapRegions = (u32)w.m_aRegions.size();
  return true;
}

bool WriteFacilities(const cWorld& w, const std::string& path, std::string* error) {
  cOut o;
  // The file has a fixed size: every slot has its record, and those past the last facility stay
  // all zero. A record's position is its slot number, which parent handles rely on.
  o.b.assign((size_t)kFacilitySlots * FACILITY_PLACEMENT_RECORD_BYTES, 0);
  for (u32 i = 0; i < w.m_aFacilities.size() && i < kFacilitySlots; ++i) {
    const cFacility& f = w.m_aFacilities[i];
    cFacilityPlacementRecord r{};
    // Bit 0 is set for a placed slot and the generation sits from bit 1, giving 3 for generation
    // 1.
    r.m_nSlotWord = 1u | (kFacilityGeneration << 1);
    // A handle holds the slot in its low 12 bits and the generation above them. Parent slot 5
    // becomes 5 + 4096 = 4101, and slot 0 becomes 4096, so 0 is left free to mean no parent.
    r.m_hParent = f.m_iParent >= 0 ? ((u32)f.m_iParent | (kFacilityGeneration << 12)) : 0u;
    F3(f.m_vPos, r.m_afPosition);
    r.m_nOwner = f.m_uOwner;
    r.m_nType = f.m_uType;
    // The record was zeroed and at most 31 characters are copied, so the name stays terminated.
    std::strncpy(r.m_acName, f.m_sName.c_str(), 31);
    r.m_nPopulation = f.m_iPopulation;
    r.m_nHarbours = f.m_uHarbours;
    F3(f.m_vPointA, r.m_afPointA);
    F3(f.m_vPointB, r.m_afPointB);
    // An unused neighbour of -1 becomes 0xFFFF.
    for (int k = 0; k < 8; ++k) r.m_anNeighbours[k] = (u16)f.m_aNeighbours[k];
    r.m_nWordC = f.m_uWordC;
    r.m_nWordD = f.m_uWordD;
    r.m_nRoutePoint = f.m_uRoutePoint;
    EncodeFacilityPlacementRecord(r, o.b.data() + (size_t)i * FACILITY_PLACEMENT_RECORD_BYTES);
  }
  return Save(path, o, error);
}

// "data//cityglow", little-endian, no header: u32 light count N at 0; N positions of three f32
// (unit vectors) at 4 + 12 i; N brightness values, one f32 each, at 4 + 12 N + 4 i. File size
// 4 + 16 N. The game's lights table holds 99999; the generator makes at most 40000.
// Written and read back by the world view's own codec; a file the game would refuse fails the build.
bool WriteCityGlow(const cWorld& w, const std::string& path, std::string* error) {
  std::vector<f32> positions, brightness;
  for (const auto& l : w.m_aLights) {
    cOut p;
    p.Vec(l.m_vPos);
    // Takes the coordinates back out of the bytes cOut wrote, so the encoder gets them already
    // rounded to floats.
    for (int j = 0; j < 3; ++j) positions.push_back(GetF32(p.b.data() + 4 * j));
    brightness.push_back(f32(l.m_fBrightness));
  }
  cOut o;
  o.b = EncodeCityLights(positions.data(), brightness.data(), u32(brightness.size()));
  // Static because the arrays take 16 bytes per light of capacity, too much for the stack. The
  // decoded values are not compared; the decoder has to accept the data and return the same count.
  static f32 checkPositions[CITY_LIGHT_CAPACITY * 3], checkBrightness[CITY_LIGHT_CAPACITY];
  u32 n = 0;
  if (!DecodeCityLights(o.b.data(), o.b.size(), checkPositions, checkBrightness, CITY_LIGHT_CAPACITY, &n) ||
      n != brightness.size()) {
    *error = "the city lights do not read back through the game's reader (count, length or a number)";
    return false;
  }
  return Save(path, o, error);
}

// The game's strategic point tables from the generated points.
bool FillDistanceTables(const cWorld& w, std::string* error) {
  // The counts are checked before the tables are cleared, so a world with too many points leaves
  // the game's tables as they were.
  const u32 nl = (u32)w.m_aLandPoints.size(), ns = (u32)w.m_aSeaPoints.size();
  if (nl > STRATEGIC_LAND_POINTS || ns > STRATEGIC_SEA_POINTS) {
    *error = "too many strategic points";
    return false;
  }
  ClearDistanceTables();
  u32 list = 0;
  // Fills one point and appends its vertices to the shared static list. The running position in
  // list carries over between calls, so land lists come first and sea lists follow. False means
  // the list is full, with the tables partly filled.
  auto place = [&](u32 index, const cStrategicPoint& p) {
    ::cStrategicPoint& g = g_aStrategicPoints[index];
    std::memset(&g, 0, sizeof(g));
    F3(p.m_vPos, g.m_afPos);
    g.m_nFirstVertex = list;
    g.m_nVertices = (i32)p.m_aVertices.size();
    g.m_nFlags = (u8)(p.m_uKind | STRATEGIC_FLAG_STATIC_LIST);
    for (u16 v : p.m_aVertices) {
      if (list >= STRATEGIC_STATIC_VERTEX_CAPACITY) return false;
      g_anStaticPointVertices[list++] = v;
    }
    return true;
  };
  for (u32 i = 0; i < nl; ++i)
    if (!place(i, w.m_aLandPoints[i])) {
      *error = "static vertex list overflow";
      return false;
    }
  // Sea points start at a fixed index, however many land points there are.
  for (u32 i = 0; i < ns; ++i)
    if (!place(STRATEGIC_SEA_FIRST + i, w.m_aSeaPoints[i])) {
      *error = "static vertex list overflow";
      return false;
    }
  g_nStaticLandPoints = nl;
  g_nStaticSeaPoints = ns;
  // Only pairs with j below i are set, taken from the lower triangle of the square table. With
  // three points these are entries 3, 6 and 7, for the pairs (1,0), (2,0) and (2,1). No distance
  // is set between a land and a sea point.
  for (u32 i = 0; i < nl; ++i)
    for (u32 j = 0; j < i; ++j) SetStrategicPointDistance(i, j, w.m_aLandTable[(size_t)i * nl + j]);
  for (u32 i = 0; i < ns; ++i)
    for (u32 j = 0; j < i; ++j)
      SetStrategicPointDistance(STRATEGIC_SEA_FIRST + i, STRATEGIC_SEA_FIRST + j, w.m_aSeaTable[(size_t)i * ns + j]);
  g_nAIMeshPointCountForTables = 0;  // the AI mesh is empty
  return true;
}

}  // namespace

// Has to run before WriteWorldFiles, as it creates the output folder and the placement folder in
// it. The map comes first because the tree is built from the game's map tables, not from the world
// passed in. On success those tables hold what was read back from disk.
bool InstallGraph(const cWorld& world, const std::string& dir, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(dir + "/placement", ec);
  if (!FillMapGraph(world.m_Graph, error)) return false;
  if (!WriteMapGraph((dir + "/map").c_str())) {
    *error = "cannot write " + dir + "/map";
    return false;
  }
  // The game's own tree builder and writer over the graph just installed in its tables.
  u32 leafEdges = 0, leafItems = 0;
  if (!BuildCoastBspFromGraph(&leafEdges, &leafItems)) {
    *error = "the coastline BSP does not fit " + std::to_string(BSP_NODE_CAPACITY) + " nodes and " +
             std::to_string(BSP_LEAF_ITEM_CAPACITY) + " leaf items";
    return false;
  }
  Progress("bsp: %u nodes, %u leaf items (leaves of at most %u edges)", g_nBspNodes, leafItems, leafEdges);
  if (!WriteCoastBsp((dir + "/bsp").c_str())) {
    *error = "cannot write " + dir + "/bsp";
    return false;
  }
  // Read both back with the game's loaders: from here on the stages use the game's own searches.
  ClearMapGraph();
  // A file that cannot be opened and one the reader rejects end in the same message; the handle is
  // closed in both cases.
  FILE* f = std::fopen((dir + "/map").c_str(), "rb");
  const bool ok = f && ReadMapGraph(f);
  if (f) std::fclose(f);
  if (!ok) {
    *error = "map: refused by the game's reader";
    return false;
  }
  AllocRouteSearchState();
  LabelMapComponents();
  if (!LoadCoastBsp((dir + "/bsp").c_str())) {
    *error = "bsp: refused by the game's reader";
    return false;
  }
  return true;
}

// Each Fill call loads the game's global tables and the writer after it saves from them, so the
// pairs must stay together and in this order. The first failure ends the run, leaving the files
// written so far in place.
bool WriteWorldFiles(const cWorld& world, const std::string& dir, std::string* error) {
  auto written = [&](bool ok, const char* name) {
    if (!ok) *error = std::string("cannot write ") + dir + "/" + name;
    return ok;
  };
  // The file holds the positions of a bridge's ends, not vertex numbers, so they are looked up in
  // the graph here.
  std::vector<::cBridge> bridges(world.m_aBridges.size());
  for (size_t i = 0; i < bridges.size(); ++i) {
    std::memset(&bridges[i], 0, sizeof(bridges[i]));
    F3(world.m_Graph.m_aPos[world.m_aBridges[i].m_uA], bridges[i].m_afEndA);
    F3(world.m_Graph.m_aPos[world.m_aBridges[i].m_uB], bridges[i].m_afEndB);
  }
  if (!written(WriteBridges((dir + "/bridges").c_str(), bridges.data(), (u32)bridges.size()), "bridges")) return false;
  if (!FillRegions(world, error)) return false;
  if (!written(WriteMapRegions((dir + "/regions").c_str()), "regions")) return false;
  if (!FillDistanceTables(world, error)) return false;
  if (!written(WriteStaticDistanceData((dir + "/staticdistancedata").c_str()), "staticdistancedata")) return false;
  // The AI mesh is empty (no point, no link): the tool never loads one, so the game's tables are.
  if (g_AIMesh.m_nPoints != 0 || !written(SaveAIMesh((dir + "/aimesh").c_str()), "aimesh")) return false;
  // The facilities are written only if the lights succeed; both functions set their own error
  // text.
  return WriteCityGlow(world, dir + "/cityglow", error) && WriteFacilities(world, dir + "/placement/world.fac", error);
}

// Rebuilds the generator's form of the graph from the game's tables. Rings and corners are not
// stored in the nodes, so they are worked out again from positions and chains. With no map loaded,
// *g is left empty and the result is false.
bool GraphFromLoadedMap(cGraph* g) {
  *g = cGraph();
  const u32 n = g_nMapNodes;
  if (n == 0) return false;
  g->m_aLinksA.assign(n, {});
  g->m_aLinksB.assign(n, {});
  for (u32 i = 0; i < n; ++i) {
    const cMapNode& m = g_aMapNodes[i];
    g->m_aPos.push_back({m.m_afPos[0], m.m_afPos[1], m.m_afPos[2]});
    g->m_aNext.push_back(m.m_nNext);
    g->m_aPrev.push_back(m.m_nPrev);
    g->m_aCostNext.push_back(m.m_nNextCost);
    g->m_aCostPrev.push_back(m.m_nPrevCost);
    g->m_aShortLand.push_back((m.m_nLinksB & MAPNODE_SHORT_LAND_OFFSET) ? 1 : 0);
    g->m_aShortSea.push_back((m.m_nLinksB & MAPNODE_SHORT_SEA_OFFSET) ? 1 : 0);
    // Links are read through the node's own accessors, which undo the packing done in
    // FillMapGraph.
    for (u32 k = 0; k < m.LinkCount(false); ++k) g->m_aLinksA[i].push_back(g_anMapLinkTargets[m.LinkBegin(false) + k]);
    for (u32 k = 0; k < m.LinkCount(true); ++k) g->m_aLinksB[i].push_back(g_anMapLinkTargets[m.LinkBegin(true) + k]);
  }
  g->m_aRing.assign(n, 0);
  g->m_aLandCorner.assign(n, 0);
  g->m_aSeaCorner.assign(n, 0);
  for (u32 i = 0; i < n; ++i) {
    const cGeoVector c = g->m_aPos[i], p = g->m_aPos[g->m_aPrev[i]], q = g->m_aPos[g->m_aNext[i]];
    // The sign tells which way the coast bends at c, seen from outside the globe. With c =
    // (0,0,1), an incoming step of (1,0,0) and an outgoing step of (0,1,0), the product is 1: a
    // left turn and a land corner. A straight run gives 0 and is neither kind.
    const double turn = Dot(c, Cross(c - p, q - c));
    g->m_aLandCorner[i] = turn > 0;
    g->m_aSeaCorner[i] = turn < 0;
  }
  // Ring numbers by walking the chains.
  std::vector<u8> seen(n, 0);
  u32 ring = 0;
  // ring rises with i even when the vertex was seen before, so a chain gets the number of its
  // lowest vertex. Chains 0-2 and 3-6 are numbered 0 and 3: distinct, but not consecutive.
  for (u32 i = 0; i < n; ++i, ++ring)
    for (u32 v = i; !seen[v]; v = g->m_aNext[v]) {
      seen[v] = 1;
      g->m_aRing[v] = ring;
    }
  return true;
}

// Loading replaces the game's global tables, so after success they hold the files' contents. The
// map goes first because the later segment test takes its edges from it.
bool CheckWorldFiles(const std::string& dir, const cWorld& world, std::string* error) {
  // The game's own loaders, one file at a time.
  FILE* f = std::fopen((dir + "/map").c_str(), "rb");
  const bool mapOk = f && ReadMapGraph(f);
  if (f) std::fclose(f);
  if (!mapOk) {
    *error = "map: refused by the game's reader";
    return false;
  }
  cGraph g;
  GraphFromLoadedMap(&g);
  if (g.Size() != world.m_Graph.Size()) {
    *error = "map: node count differs";
    return false;
  }
  // Compares the links and the forward chain only; positions and costs are not compared here.
  for (u32 i = 0; i < g.Size(); ++i)
    if (g.m_aLinksA[i] != world.m_Graph.m_aLinksA[i] || g.m_aLinksB[i] != world.m_Graph.m_aLinksB[i] ||
        g.m_aNext[i] != world.m_Graph.m_aNext[i]) {
      *error = "map: node " + std::to_string(i) + " differs";
      return false;
    }
  if (!LoadCoastBsp((dir + "/bsp").c_str())) {
    *error = "bsp: refused by the game's reader";
    return false;
  }
  // The BSP against brute force on random segments.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int k = 0; k < 2000; ++k) {
    const cGeoVector a = Normalise({u(rng), u(rng), u(rng)});
    // Every third segment uses the larger spread of 0.5 and the others 0.05, so both long and
    // short ones are tried.
    const cGeoVector b = Normalise(a + cGeoVector{u(rng), u(rng), u(rng)} * (k % 3 == 0 ? 0.5 : 0.05));
    bool brute = false;
    // Tests edge after edge and stops at the first crossing, as only yes or no is compared.
    for (u32 e = 0; e < g.Size() && !brute; ++e) brute = DoSegmentsCross(a, b, g.m_aPos[e], g.m_aPos[g.m_aNext[e]]);
    f32 fa[3], fb[3];
    F3(a, fa);
    F3(b, fb);
    if (brute != IsSegmentBlockedByCoast(fa, fb, 0)) {
      *error = "bsp: segment test differs from brute force";
      return false;
    }
  }
  if (!LoadBridges((dir + "/bridges").c_str()) || g_nBridges != world.m_aBridges.size()) {
    *error = "bridges: refused by the game's reader";
    return false;
  }
  if (!LoadMapRegions((dir + "/regions").c_str()) || g_nMapRegions != world.m_aRegions.size()) {
    *error = "regions: refused by the game's reader";
    return false;
  }
  cIn fac;
  if (!Load(dir + "/placement/world.fac", &fac, error)) return false;
  // The size must be right before records are decoded by offset.
  if (fac.b.size() != (size_t)kFacilitySlots * FACILITY_PLACEMENT_RECORD_BYTES) {
    *error = "world.fac: wrong size";
    return false;
  }
  for (size_t i = 0; i < world.m_aFacilities.size(); ++i) {
    cFacilityPlacementRecord r;
    DecodeFacilityPlacementRecord(fac.b.data() + i * FACILITY_PLACEMENT_RECORD_BYTES, &r);
    // The length is bounded by the field's 32 bytes, and the expected name is cut to 31 characters
    // just as the writer cuts it.
    if (std::string(r.m_acName, strnlen(r.m_acName, 32)) != world.m_aFacilities[i].m_sName.substr(0, 31) ||
        r.m_nType != world.m_aFacilities[i].m_uType) {
      *error = "world.fac: record " + std::to_string(i) + " differs";
      return false;
    }
  }
  if (!LoadAIMesh((dir + "/aimesh").c_str()) || g_AIMesh.m_nPoints != 0) {
    *error = "aimesh: refused by the game's reader";
    return false;
  }
  g_nAIMeshPointCountForTables = 0;
  if (!LoadStaticDistanceDataFrom((dir + "/staticdistancedata").c_str()) ||
      g_nStaticLandPoints != world.m_aLandPoints.size() || g_nStaticSeaPoints != world.m_aSeaPoints.size()) {
    *error = "staticdistancedata: refused by the game's reader";
    return false;
  }
  return true;
}

}  // namespace worldgen
