#pragma once
// The placement files: the world's facilities ("world.fac"), an operation's owners (".facown")
// and its armies (".uni"). They are outside input: every record is checked before it is applied.
#include "core/types.h"
#include "world/pools.h"

class cFacility;
class cUnit;

constexpr u32 FACILITY_PLACEMENT_RECORD_BYTES = 132;
constexpr u32 FACILITY_PLACEMENT_RECORD_COUNT = 600;
constexpr u32 OWNER_PLACEMENT_RECORD_BYTES = 3;
constexpr u32 UNIT_PLACEMENT_FILE_RECORD_BYTES = 52;
constexpr u32 PLACEMENT_FILE_MAX_BYTES = 1u << 20;

struct cFacilityPlacementRecord {
  u32 m_nSlotWord;
  PoolHandle m_hParent;
  f32 m_afPosition[3];
  u8 m_nOwner;
  u8 m_nType;
  char m_acName[32];
  i32 m_nPopulation;
  u32 m_nHarbours;
  f32 m_afPointA[3];
  f32 m_afPointB[3];
  u16 m_anNeighbours[8];
  u16 m_nWordC, m_nWordD;
  u32 m_nWordE, m_nWordF, m_nWordG, m_nWordH;
  u16 m_nRoutePoint;
};

struct cUnitPlacementRecord {
  PoolHandle m_hHandle;
  f32 m_afHeading[3];
  f32 m_afPosition[3];
  u16 m_nSeed;
  u8 m_nOwner;
  u8 m_nType;
  PoolHandle m_hCargo;
  PoolHandle m_hCarrier;
  u16 m_nFleet;
};

void EncodeFacilityPlacementRecord(const cFacilityPlacementRecord& r, u8 out[FACILITY_PLACEMENT_RECORD_BYTES]);
void DecodeFacilityPlacementRecord(const u8 in[FACILITY_PLACEMENT_RECORD_BYTES], cFacilityPlacementRecord* r);
void EncodeUnitPlacementRecord(const cUnitPlacementRecord& r, u8 out[UNIT_PLACEMENT_FILE_RECORD_BYTES]);
void DecodeUnitPlacementRecord(const u8 in[UNIT_PLACEMENT_FILE_RECORD_BYTES], cUnitPlacementRecord* r);

// The folder the placement files are read from ("data/placement/" beside the program; tests and
// the simulator point it at their own fixtures).
void SetPlacementFolder(const char* folder);

// The path of a placement file; false for a stem that is not a plain name.
bool BuildPlacementPath(const char* stem, const char* extension, char* out, u32 capacity);

void LoadFacilityPlacementFile(const char* stem);
void LoadFacilityOwnerFile(const char* stem);
void LoadUnitPlacementFile(i32 iThreadSlot, const char* stem);
// The same readers over bytes in memory (the file readers and the fuzzers use them); each
// returns the number of records applied.
i32 ApplyFacilityPlacementBytes(const u8* data, u32 size);
i32 ApplyFacilityOwnerBytes(const u8* data, u32 size);
i32 ApplyUnitPlacementBytes(i32 iThreadSlot, const u8* data, u32 size);

bool ApplyFacilityPlacementRecord(const cFacilityPlacementRecord& r, cFacility** out, PoolHandle h);
bool CreateUnitFromPlacementRecord(const cUnitPlacementRecord& r, i32 iThreadSlot, cUnit** out);

// Counts of records refused by the readers since the level started, for tests and diagnostics.
extern u32 g_nPlacementRecordsRefused;
