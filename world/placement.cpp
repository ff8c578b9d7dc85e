#include "world/placement.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/debug.h"
#include "core/files.h"
#include "core/math_random.h"
#include "world/army_manager.h"
#include "world/facilities.h"
#include "world/routes.h"
#include "world/save_codecs.h"
#include "world/tasks.h"
#include "world/units.h"
#include "world/vec3_local.h"

u32 g_nPlacementRecordsRefused = 0;

namespace {
char g_acPlacementFolder[256] = "data/placement/";
}

void SetPlacementFolder(const char* folder) {
  std::snprintf(g_acPlacementFolder, sizeof(g_acPlacementFolder), "%s", folder ? folder : "data/placement/");
}

void EncodeFacilityPlacementRecord(const cFacilityPlacementRecord& r, u8 o[FACILITY_PLACEMENT_RECORD_BYTES]) {
  std::memset(o, 0, FACILITY_PLACEMENT_RECORD_BYTES);
  PutU32(o + 0, r.m_nSlotWord);
  PutU32(o + 4, r.m_hParent);
  for (i32 k = 0; k < 3; ++k) PutF32(o + 8 + 4 * k, r.m_afPosition[k]);
  o[24] = r.m_nOwner;
  o[25] = r.m_nType;
  std::memcpy(o + 26, r.m_acName, 32);
  PutU32(o + 60, u32(r.m_nPopulation));
  PutU32(o + 64, r.m_nHarbours);
  for (i32 k = 0; k < 3; ++k) PutF32(o + 68 + 4 * k, r.m_afPointA[k]);
  for (i32 k = 0; k < 3; ++k) PutF32(o + 80 + 4 * k, r.m_afPointB[k]);
  for (i32 k = 0; k < 8; ++k) PutU16(o + 92 + 2 * k, r.m_anNeighbours[k]);
  PutU16(o + 108, r.m_nWordC);
  PutU16(o + 110, r.m_nWordD);
  PutU32(o + 112, r.m_nWordE);
  PutU32(o + 116, r.m_nWordF);
  PutU32(o + 120, r.m_nWordG);
  PutU32(o + 124, r.m_nWordH);
  PutU16(o + 128, r.m_nRoutePoint);
}

void DecodeFacilityPlacementRecord(const u8 in[FACILITY_PLACEMENT_RECORD_BYTES], cFacilityPlacementRecord* r) {
  r->m_nSlotWord = GetU32(in + 0);
  r->m_hParent = GetU32(in + 4);
  for (i32 k = 0; k < 3; ++k) r->m_afPosition[k] = GetF32(in + 8 + 4 * k);
  r->m_nOwner = in[24];
  r->m_nType = in[25];
  std::memcpy(r->m_acName, in + 26, 32);
  r->m_nPopulation = i32(GetU32(in + 60));
  r->m_nHarbours = GetU32(in + 64);
  for (i32 k = 0; k < 3; ++k) r->m_afPointA[k] = GetF32(in + 68 + 4 * k);
  for (i32 k = 0; k < 3; ++k) r->m_afPointB[k] = GetF32(in + 80 + 4 * k);
  for (i32 k = 0; k < 8; ++k) r->m_anNeighbours[k] = GetU16(in + 92 + 2 * k);
  r->m_nWordC = GetU16(in + 108);
  r->m_nWordD = GetU16(in + 110);
  r->m_nWordE = GetU32(in + 112);
  r->m_nWordF = GetU32(in + 116);
  r->m_nWordG = GetU32(in + 120);
  r->m_nWordH = GetU32(in + 124);
  r->m_nRoutePoint = GetU16(in + 128);
}

void EncodeUnitPlacementRecord(const cUnitPlacementRecord& r, u8 o[UNIT_PLACEMENT_FILE_RECORD_BYTES]) {
  std::memset(o, 0, UNIT_PLACEMENT_FILE_RECORD_BYTES);
  PutU32(o + 0, r.m_hHandle);
  for (i32 k = 0; k < 3; ++k) PutF32(o + 4 + 4 * k, r.m_afHeading[k]);
  for (i32 k = 0; k < 3; ++k) PutF32(o + 16 + 4 * k, r.m_afPosition[k]);
  PutU16(o + 28, r.m_nSeed);
  o[30] = r.m_nOwner;
  o[31] = r.m_nType;
  PutU32(o + 36, r.m_hCargo);
  PutU32(o + 40, r.m_hCarrier);
  PutU16(o + 44, r.m_nFleet);
}

void DecodeUnitPlacementRecord(const u8 in[UNIT_PLACEMENT_FILE_RECORD_BYTES], cUnitPlacementRecord* r) {
  r->m_hHandle = GetU32(in + 0);
  for (i32 k = 0; k < 3; ++k) r->m_afHeading[k] = GetF32(in + 4 + 4 * k);
  for (i32 k = 0; k < 3; ++k) r->m_afPosition[k] = GetF32(in + 16 + 4 * k);
  r->m_nSeed = GetU16(in + 28);
  r->m_nOwner = in[30];
  r->m_nType = in[31];
  r->m_hCargo = GetU32(in + 36);
  r->m_hCarrier = GetU32(in + 40);
  r->m_nFleet = GetU16(in + 44);
}

bool BuildPlacementPath(const char* stem, const char* ext, char* out, u32 capacity) {
  if (!stem || !stem[0]) return false;
  // The stem names a file in the placement folder and nothing else.
  for (const char* c = stem; *c; ++c) {
    bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' || *c == '-';
    if (!ok) return false;
  }
  i32 n = std::snprintf(out, capacity, "%s%s%s", g_acPlacementFolder, stem, ext);
  return n > 0 && u32(n) < capacity;
}

namespace {
bool ReadWholeFile(const char* stem, const char* ext, std::vector<u8>& data) {
  char path[384];
  if (!BuildPlacementPath(stem, ext, path, sizeof(path))) {
    DebugPrint("placement: refused stem '%s'\n", stem ? stem : "");
    return false;
  }
  FILE* f = OpenFileRead(path);
  if (!f) return false;
  data.clear();
  u8 buf[4096];
  for (;;) {
    u32 n = ReadFileBytes(f, buf, sizeof(buf));
    if (n == 0) break;
    if (data.size() + n > PLACEMENT_FILE_MAX_BYTES) {
      DebugPrint("placement: %s is too large, only its first %u bytes are read\n", path, PLACEMENT_FILE_MAX_BYTES);
      break;
    }
    data.insert(data.end(), buf, buf + n);
  }
  std::fclose(f);
  return true;
}

bool IsUsablePoint(const f32 p[3]) { return IsFinite3(p) && Length3(p) > 1e-6f; }
bool IsValidOwner(u8 o, bool allowOutOfPlay) { return o < 64 || (allowOutOfPlay && o == OWNER_OUT_OF_PLAY); }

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
  f->SetPosition(r.m_afPosition);
  f->m_hParent = CheckedHandle(r.m_hParent, FACILITY_POOL_COUNT);
  std::memcpy(f->m_acName, r.m_acName, 32);
  f->m_acName[31] = 0;  // a name without its terminator is cut
  f->m_nNameHash = HashStringOneAtATime(f->m_acName);
  f->m_iRoutePoint = (r.m_nRoutePoint < GetRouteGraphVertexCount() && r.m_nRoutePoint < 0x8000) ? i16(r.m_nRoutePoint) : i16(-1);
  if (r.m_nType == FACILITY_CITY) {
    cCity* c = static_cast<cCity*>(f);
    c->m_nPopulation = r.m_nPopulation < 0 ? 0 : r.m_nPopulation;
    c->m_nHarbours = r.m_nHarbours <= 2 ? r.m_nHarbours : 0;
    if (IsFinite3(r.m_afPointA)) Copy3(c->m_aafHarbours[0], r.m_afPointA);
    if (IsFinite3(r.m_afPointB)) Copy3(c->m_aafHarbours[1], r.m_afPointB);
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
  i32 applied = 0;
  for (u32 i = 0; i < FACILITY_PLACEMENT_RECORD_COUNT; ++i) {
    if ((i + 1) * FACILITY_PLACEMENT_RECORD_BYTES > size) break;  // a short final record is ignored
    cFacilityPlacementRecord r;
    DecodeFacilityPlacementRecord(data + i * FACILITY_PLACEMENT_RECORD_BYTES, &r);
    if (!(r.m_nSlotWord & 1) || r.m_nType == 0) continue;
    u32 gen = SlotWordGeneration(r.m_nSlotWord);
    cFacility* f = nullptr;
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
  if (!ReadWholeFile(stem, ".fac", data)) return;
  ApplyFacilityPlacementBytes(data.data(), u32(data.size()));
}

i32 ApplyFacilityOwnerBytes(const u8* data, u32 size) {
  i32 applied = 0;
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
  if (!ReadWholeFile(stem, ".facown", data)) {
    FOR_EACH_FACILITY(f) {
      if (f->m_nOwner != OWNER_OUT_OF_PLAY) f->m_nOwner = 0;
    }
    return;
  }
  ApplyFacilityOwnerBytes(data.data(), u32(data.size()));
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
  ClearUnmatchedCarriage();
  return applied;
}

void LoadUnitPlacementFile(i32 slot, const char* stem) {
  std::vector<u8> data;
  if (!ReadWholeFile(stem, ".uni", data)) return;
  ApplyUnitPlacementBytes(slot, data.data(), u32(data.size()));
}
