/*
 * Fills the facility and unit pools from binary placement files. Each loader builds a path from a
 * checked stem, reads the file, decodes fixed-size records, applies those that pass their checks
 * and reports what was refused. Owner records change facilities already in the pool, so the
 * facility file must be applied before them. Objects are created under handles taken from the
 * file, which lets records refer to one another. g_nPlacementRecordsRefused is a running total,
 * from which each loader takes its own share by difference.
 */
#include "world/placement.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/debug.h"
#include "core/field_codec.h"
#include "core/files.h"
#include "core/math_random.h"
#include "world/army_manager.h"
#include "world/facilities.h"
#include "world/routes.h"
#include "world/save_codecs.h"
#include "world/spatial_grids.h"
#include "world/tasks.h"
#include "world/units.h"
#include "world/vec3_local.h"

u32 g_nPlacementRecordsRefused = 0;

namespace {
char g_acPlacementFolder[256] = "data/placement/";
}

// A folder must end with its separator, because BuildPlacementPath joins it to the stem without
// adding one. Null brings back the default.
void SetPlacementFolder(const char* folder) {
  std::snprintf(g_acPlacementFolder, sizeof(g_acPlacementFolder), "%s", folder ? folder : "data/placement/");
}

namespace {
// One field list serves the writer, the reader and the size check, so they cannot drift apart. The
// offsets are the file's own layout and Zero covers its gaps, here at 20, 58 and 130; moving a
// field changes which files can be read.
template <class V> constexpr void VisitFacilityPlacementRecord(V& v, cFacilityPlacementRecord& r) {
  v.Field(0, r.m_nSlotWord);
  v.Field(4, r.m_hParent);
  v.Field(8, r.m_afPosition);
  v.Zero(20, 4);
  v.Field(24, r.m_nOwner);
  v.Field(25, r.m_nType);
  v.Field(26, r.m_acName);
  v.Zero(58, 2);
  v.Field(60, r.m_nPopulation);
  v.Field(64, r.m_nHarbours);
  v.Field(68, r.m_afPointA);
  v.Field(80, r.m_afPointB);
  v.Field(92, r.m_anNeighbours);
  v.Field(108, r.m_nWordC);
  v.Field(110, r.m_nWordD);
  v.Field(112, r.m_nWordE);
  v.Field(116, r.m_nWordF);
  v.Field(120, r.m_nWordG);
  v.Field(124, r.m_nWordH);
  v.Field(128, r.m_nRoutePoint);
  v.Zero(130, 2);
}
static_assert(MeasureFields(VisitFacilityPlacementRecord<cFieldSizer>) == FACILITY_PLACEMENT_RECORD_BYTES,
              "facility placement record fields must add up to its size");

template <class V> constexpr void VisitUnitPlacementRecord(V& v, cUnitPlacementRecord& r) {
  v.Field(0, r.m_hHandle);
  v.Field(4, r.m_afHeading);
  v.Field(16, r.m_afPosition);
  v.Field(28, r.m_nSeed);
  v.Field(30, r.m_nOwner);
  v.Field(31, r.m_nType);
  v.Zero(32, 4);
  v.Field(36, r.m_hCargo);
  v.Field(40, r.m_hCarrier);
  v.Field(44, r.m_nFleet);
  v.Zero(46, 6);
}
static_assert(MeasureFields(VisitUnitPlacementRecord<cFieldSizer>) == UNIT_PLACEMENT_FILE_RECORD_BYTES,
              "army placement record fields must add up to its size");
}  // namespace

void EncodeFacilityPlacementRecord(const cFacilityPlacementRecord& r, u8 o[FACILITY_PLACEMENT_RECORD_BYTES]) {
  cFieldWriter w{o};
  VisitFacilityPlacementRecord(w, const_cast<cFacilityPlacementRecord&>(r));
}

void DecodeFacilityPlacementRecord(const u8 in[FACILITY_PLACEMENT_RECORD_BYTES], cFacilityPlacementRecord* r) {
  cFieldReader reader{in};
  VisitFacilityPlacementRecord(reader, *r);
}

void EncodeUnitPlacementRecord(const cUnitPlacementRecord& r, u8 o[UNIT_PLACEMENT_FILE_RECORD_BYTES]) {
  cFieldWriter w{o};
  VisitUnitPlacementRecord(w, const_cast<cUnitPlacementRecord&>(r));
}

void DecodeUnitPlacementRecord(const u8 in[UNIT_PLACEMENT_FILE_RECORD_BYTES], cUnitPlacementRecord* r) {
  cFieldReader reader{in};
  VisitUnitPlacementRecord(reader, *r);
}

bool BuildPlacementPath(const char* stem, const char* ext, char* out, u32 capacity) {
  if (!stem || !stem[0]) return false;
  // The stem names a file in the placement folder and nothing else.
  for (const char* c = stem; *c; ++c) {
    // Dots and slashes fail this test, so a stem can neither leave the folder nor bring its own
    // extension.
    bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' || *c == '-';
    if (!ok) return false;
  }
  // snprintf returns the length it needed, not what it wrote: data/placement/world.fac gives 24,
  // and a result of capacity or more means the path was cut.
  i32 n = std::snprintf(out, capacity, "%s%s%s", g_acPlacementFolder, stem, ext);
  return n > 0 && u32(n) < capacity;
}

namespace {
constexpr u32 kPlacementPathBytes = 384;

bool ReadPlacementFile(const char* stem, const char* ext, std::vector<u8>& data, char (&path)[kPlacementPathBytes]) {
  if (!BuildPlacementPath(stem, ext, path, sizeof(path))) {
    DebugPrint("placement: refused stem '%s'\n", stem ? stem : "");
    return false;
  }
  const eSysFileRead read = ReadWholeFile(path, PLACEMENT_FILE_MAX_BYTES, &data);
  if (read == SYS_FILE_READ_TOO_LARGE) {
    ReportDataFileProblem(path, "too large: only its first %u bytes are read", PLACEMENT_FILE_MAX_BYTES);
  } else if (read != SYS_FILE_READ_OK) {
    ReportDataFileProblem(path, "%s", DescribeFileRead(read));
  }
  // A file over the limit still counts as read, so its first records are applied.
  return read == SYS_FILE_READ_OK || read == SYS_FILE_READ_TOO_LARGE;
}

// After a placement file was applied: a file cut inside a record (or, for the facilities, shorter
// than its fixed table) and the records refused are told to the player. A file cut at the limit was
// told about when it was read.
void ReportPlacementRecords(const char* path, u32 size, u32 wholeBytes, u32 recordBytes, u32 refused) {
  // With 52-byte records, a file of 110 bytes holds 2 records and 6 bytes over, and is reported.
  // Files of no fixed length pass wholeBytes as 0.
  if (size < PLACEMENT_FILE_MAX_BYTES && (size % recordBytes != 0 || size < wholeBytes)) {
    ReportDataFileProblem(path, "too short: %u bytes, %u whole records of %u bytes are read", size, size / recordBytes,
                          recordBytes);
  }
  if (refused > 0) ReportDataFileProblem(path, "refused %u of its records", refused);
}

bool IsUsablePoint(const f32 p[3]) { return IsFinite3(p) && Length3(p) > 1e-6f; }
bool IsValidOwner(u8 o, bool allowOutOfPlay) { return o < 64 || (allowOutOfPlay && o == OWNER_OUT_OF_PLAY); }

// Only range and generation are tested, not whether the slot is filled, because the object named
// may stand later in the file.
PoolHandle CheckedHandle(PoolHandle h, u32 capacity) {
  return (HandleIndex(h) < capacity && HandleGeneration(h) != 0) ? h : 0;
}
}  // namespace

bool ApplyFacilityPlacementRecord(const cFacilityPlacementRecord& r, cFacility** out, PoolHandle h) {
  *out = nullptr;
  if (r.m_nType < 1 || r.m_nType > FACILITY_NUCLEAR_BASE || !IsValidOwner(r.m_nOwner, true) ||
      !IsUsablePoint(r.m_afPosition))
    return false;
  cFacility* f = CreateFacilityAtHandle(r.m_nType, h);
  if (!f) return false;
  f->m_nOwner = r.m_nOwner;
  // For construction facilities this also sets a default spawn point, so it must come before the
  // record's own point is copied below. An unusable point in the record leaves that default in
  // place.
  f->SetPosition(r.m_afPosition);
  f->m_hParent = CheckedHandle(r.m_hParent, FACILITY_POOL_COUNT);
  std::memcpy(f->m_acName, r.m_acName, 32);
  f->m_acName[31] = 0;  // a name without its terminator is cut
  f->m_nNameHash = HashStringOneAtATime(f->m_acName);
  // The index is judged against the route graph as it stands, so the graph must be loaded before
  // this. The limit of 0x8000 keeps the value from turning negative in an i16.
  f->m_iRoutePoint = (r.m_nRoutePoint < GetRouteGraphVertexCount() && r.m_nRoutePoint < 0x8000) ? i16(r.m_nRoutePoint) : i16(-1);
  if (r.m_nType == FACILITY_CITY) {
    cCity* c = static_cast<cCity*>(f);
    // A negative population would take funds from the owner in cCity::Update.
    c->m_nPopulation = r.m_nPopulation < 0 ? 0 : r.m_nPopulation;
    // A city has room for two harbours; a larger count is treated as none, not cut to two.
    c->m_nHarbours = r.m_nHarbours <= 2 ? r.m_nHarbours : 0;
    if (IsFinite3(r.m_afPointA)) Copy3(c->m_aafHarbours[0], r.m_afPointA);
    if (IsFinite3(r.m_afPointB)) Copy3(c->m_aafHarbours[1], r.m_afPointB);
    // Neighbours are pool indexes, not handles; one outside the pool becomes -1, the same value
    // the constructor gives.
    for (i32 k = 0; k < 8; ++k)
      c->m_aiNeighbours[k] = r.m_anNeighbours[k] < FACILITY_POOL_COUNT ? i16(r.m_anNeighbours[k]) : i16(-1);
    c->m_anHarbourPoints[0] = r.m_nWordC;
    c->m_anHarbourPoints[1] = r.m_nWordD;
    c->m_anAux[0] = r.m_nWordE;
    c->m_anAux[1] = r.m_nWordF;
    c->m_anAux[2] = r.m_nWordG;
    c->m_anAux[3] = r.m_nWordH;
  } else if (r.m_nType == FACILITY_BARRACKS || r.m_nType == FACILITY_SHIPYARD || r.m_nType == FACILITY_AVIATION_FACTORY) {
    cConstructionFacility* c = static_cast<cConstructionFacility*>(f);
    if (IsUsablePoint(r.m_afPointA)) {
      Copy3(c->m_afSpawnPoint, r.m_afPointA);
      Normalise3(c->m_afSpawnPoint);
    }
    if (r.m_nType == FACILITY_SHIPYARD) {
      cShipyard* s = static_cast<cShipyard*>(f);
      s->m_nSeaPoint = r.m_nWordC;
      s->m_anAux[0] = r.m_nWordE;
      s->m_anAux[1] = r.m_nWordG;
    }
  }
  *out = f;
  return true;
}

i32 ApplyFacilityPlacementBytes(const u8* data, u32 size) {
  g_FacilityPool.ClearSlotWords();
  ClearFacilityGrid();
  i32 applied = 0;
  // A record's place in the file is its pool slot, so empty slots must be present as records too.
  for (u32 i = 0; i < FACILITY_PLACEMENT_RECORD_COUNT; ++i) {
    if ((i + 1) * FACILITY_PLACEMENT_RECORD_BYTES > size) break;  // a short final record is ignored
    cFacilityPlacementRecord r;
    DecodeFacilityPlacementRecord(data + i * FACILITY_PLACEMENT_RECORD_BYTES, &r);
    // The low bit marks a slot in use. Unused slots are passed over and not counted as refused.
    if (!(r.m_nSlotWord & 1) || r.m_nType == 0) continue;
    u32 gen = SlotWordGeneration(r.m_nSlotWord);
    cFacility* f = nullptr;
    // The generation from the file goes into the handle, so parent handles stored in other records
    // match it. Generation 0 is refused, as it is in CheckedHandle.
    if (gen == 0 || !ApplyFacilityPlacementRecord(r, &f, MakeHandle(i, gen))) {
      ++g_nPlacementRecordsRefused;
      continue;
    }
    ++applied;
  }
  return applied;
}

void LoadFacilityPlacementFile(const char* stem) {
  std::vector<u8> data;
  char path[kPlacementPathBytes];
  if (!ReadPlacementFile(stem, ".fac", data, path)) return;
  const u32 refusedBefore = g_nPlacementRecordsRefused;
  ApplyFacilityPlacementBytes(data.data(), u32(data.size()));
  ReportPlacementRecords(path, u32(data.size()), FACILITY_PLACEMENT_RECORD_COUNT * FACILITY_PLACEMENT_RECORD_BYTES,
                         FACILITY_PLACEMENT_RECORD_BYTES, g_nPlacementRecordsRefused - refusedBefore);
}

i32 ApplyFacilityOwnerBytes(const u8* data, u32 size) {
  i32 applied = 0;
  // A record starts with a 16-bit slot, followed by the owner byte. A later record for the same
  // slot wins, and a partial one at the end is not read.
  for (u32 at = 0; at + OWNER_PLACEMENT_RECORD_BYTES <= size; at += OWNER_PLACEMENT_RECORD_BYTES) {
    u16 slot = GetU16(data + at);
    u8 owner = data[at + 2];
    cFacility* f = slot < FACILITY_POOL_COUNT ? g_FacilityPool.GetByIndex(slot) : nullptr;
    if (!f || !IsValidOwner(owner, true)) {
      ++g_nPlacementRecordsRefused;
      continue;
    }
    f->m_nOwner = owner;
    ++applied;
  }
  return applied;
}

void LoadFacilityOwnerFile(const char* stem) {
  std::vector<u8> data;
  char path[kPlacementPathBytes];
  if (!ReadPlacementFile(stem, ".facown", data, path)) {
    // Without a readable owner file the facilities in play all go to owner 0, so the owners given
    // by the facility file do not stand.
    FOR_EACH_FACILITY(f) {
      if (f->m_nOwner != OWNER_OUT_OF_PLAY) f->m_nOwner = 0;
    }
    return;
  }
  const u32 refusedBefore = g_nPlacementRecordsRefused;
  ApplyFacilityOwnerBytes(data.data(), u32(data.size()));
  ReportPlacementRecords(path, u32(data.size()), 0, OWNER_PLACEMENT_RECORD_BYTES,
                         g_nPlacementRecordsRefused - refusedBefore);
}

bool CreateUnitFromPlacementRecord(const cUnitPlacementRecord& r, i32 slot, cUnit** out) {
  *out = nullptr;
  if (r.m_nType < 1 || r.m_nType > 9 || !IsValidOwner(r.m_nOwner, false) || !IsUsablePoint(r.m_afPosition) ||
      HandleIndex(r.m_hHandle) >= UNIT_POOL_COUNT || HandleGeneration(r.m_hHandle) == 0)
    return false;
  cUnit* u = CreateUnitAtHandle(slot, r.m_hHandle, r.m_nType);
  if (!u) return false;  // a duplicate handle finds its slot taken
  if (IsFinite3(r.m_afHeading)) Copy3(u->m_afTargetHeading, r.m_afHeading);
  u->m_nOwner = r.m_nOwner;
  u->m_nSeed = r.m_nSeed;
  Copy3(u->m_afPosition, r.m_afPosition);
  Normalise3(u->m_afPosition);
  u->m_nModelFrameFlags &= ~1;
  // The file writes 0 for no fleet, while units use -1.
  u->m_iFleet = r.m_nFleet == 0 ? i16(-1) : i16(r.m_nFleet);
  if (r.m_nType == UNIT_INFANTRY) static_cast<cInfantry*>(u)->m_hCarrier = CheckedHandle(r.m_hCarrier, UNIT_POOL_COUNT);
  if (r.m_nType == UNIT_TRANSPORT) static_cast<cTransport*>(u)->m_hCargo = CheckedHandle(r.m_hCargo, UNIT_POOL_COUNT);
  *out = u;
  return true;
}

// Carrier and cargo handles must name each other; a one-sided link is cleared.
static void ClearUnmatchedCarriage() {
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_nType == UNIT_INFANTRY) {
      cInfantry* inf = static_cast<cInfantry*>(u);
      if (!inf->m_hCarrier) continue;
      cUnit* t = g_UnitPool.GetByHandle(inf->m_hCarrier);
      // Example: infantry A names transport T, but T's cargo is B. A's link is cleared, and T
      // keeps B if B names T back.
      if (!t || t->m_nType != UNIT_TRANSPORT || static_cast<cTransport*>(t)->m_hCargo != g_UnitPool.GetHandle(u)) {
        inf->m_hCarrier = 0;
        ++g_nPlacementRecordsRefused;
      }
    } else if (u->m_nType == UNIT_TRANSPORT) {
      cTransport* tr = static_cast<cTransport*>(u);
      if (!tr->m_hCargo) continue;
      cUnit* c = g_UnitPool.GetByHandle(tr->m_hCargo);
      if (!c || c->m_nType != UNIT_INFANTRY || static_cast<cInfantry*>(c)->m_hCarrier != g_UnitPool.GetHandle(u)) {
        tr->m_hCargo = 0;
        ++g_nPlacementRecordsRefused;
      }
    }
  }
}

i32 ApplyUnitPlacementBytes(i32 slot, const u8* data, u32 size) {
  // The pool is emptied first, so the file's handles find their slots free and only a repeated one
  // collides.
  g_UnitPool.Clear();
  i32 applied = 0;
  for (u32 at = 0; at + UNIT_PLACEMENT_FILE_RECORD_BYTES <= size; at += UNIT_PLACEMENT_FILE_RECORD_BYTES) {
    cUnitPlacementRecord r;
    DecodeUnitPlacementRecord(data + at, &r);
    cUnit* u = nullptr;
    if (CreateUnitFromPlacementRecord(r, slot, &u))
      ++applied;
    else
      ++g_nPlacementRecordsRefused;
  }
  // Links can be matched only now, as a unit may name one that stands later in the file.
  ClearUnmatchedCarriage();
  return applied;
}

void LoadUnitPlacementFile(i32 slot, const char* stem) {
  std::vector<u8> data;
  char path[kPlacementPathBytes];
  // If the file cannot be read, the units already in the pool stay.
  if (!ReadPlacementFile(stem, ".uni", data, path)) return;
  const u32 refusedBefore = g_nPlacementRecordsRefused;
  ApplyUnitPlacementBytes(slot, data.data(), u32(data.size()));
  ReportPlacementRecords(path, u32(data.size()), 0, UNIT_PLACEMENT_FILE_RECORD_BYTES,
                         g_nPlacementRecordsRefused - refusedBefore);
}
