/*
 * Feeds hand-made placement records to the loaders and checks what ends up in the facility and
 * army pools. Small builders make valid records, the tests spoil one field at a time, and the
 * encoders turn them into file bytes. A bad record is skipped without stopping the ones after it,
 * and each loader returns how many it applied. The last test takes the same bytes through real
 * files, where the folder and the operation stem must be set before loading.
 */
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/math_random.h"
#include "world/placement.h"
#include "world/save_codecs.h"
#include "world_fixture.h"

namespace {
// Builds a record that loads as it stands. The slot word holds the in-use bit at the bottom and
// the generation above it, so generation 3 gives 7. A neighbour of 0xFFFF means none and loads as
// -1.
cFacilityPlacementRecord CityRecord(u32 gen, u8 owner, const char* name) {
  cFacilityPlacementRecord r{};
  r.m_nSlotWord = (gen << 1) | 1;
  r.m_afPosition[0] = 2;  // normalised on load
  r.m_nOwner = owner;
  r.m_nType = FACILITY_CITY;
  std::snprintf(r.m_acName, 32, "%s", name);
  r.m_nPopulation = 500;
  for (u16& n : r.m_anNeighbours) n = 0xFFFF;
  return r;
}

// A record's place in the file is its pool slot, so the buffer has its full fixed size and slots
// not listed stay zero, with the in-use bit clear. Slots passed in must be below the record count.
std::vector<u8> FacilityFile(const std::vector<std::pair<u32, cFacilityPlacementRecord>>& records) {
  std::vector<u8> bytes(FACILITY_PLACEMENT_RECORD_COUNT * FACILITY_PLACEMENT_RECORD_BYTES, 0);
  for (const auto& [slot, r] : records) EncodeFacilityPlacementRecord(r, bytes.data() + slot * FACILITY_PLACEMENT_RECORD_BYTES);
  return bytes;
}

// Position and heading are perpendicular unit vectors, and the seed 77 is checked after loading to
// show that the field is carried over.
cUnitPlacementRecord ArmyRecord(PoolHandle h, u8 type, u8 owner) {
  cUnitPlacementRecord r{};
  r.m_hHandle = h;
  r.m_afPosition[2] = 1;
  r.m_afHeading[0] = 1;
  r.m_nSeed = 77;
  r.m_nOwner = owner;
  r.m_nType = type;
  return r;
}

void AppendArmy(std::vector<u8>& bytes, const cUnitPlacementRecord& r) {
  size_t at = bytes.size();
  bytes.resize(at + UNIT_PLACEMENT_FILE_RECORD_BYTES);
  EncodeUnitPlacementRecord(r, bytes.data() + at);
}
}  // namespace

TEST_F(WorldTest, FacilityFileRecordsAreCheckedBeforeUse) {
  cFacilityPlacementRecord ok = CityRecord(3, 2, "Lima");
  ok.m_nHarbours = 2;
  ok.m_anNeighbours[0] = 12;
  ok.m_anNeighbours[1] = 700;  // beyond the pool: cleared
  cFacilityPlacementRecord unused = CityRecord(1, 2, "Nope");
  unused.m_nSlotWord &= ~1u;
  cFacilityPlacementRecord typeZero = CityRecord(1, 2, "Zero");
  typeZero.m_nType = 0;
  cFacilityPlacementRecord badType = CityRecord(1, 2, "Bad");
  badType.m_nType = 9;
  cFacilityPlacementRecord badOwner = CityRecord(1, 80, "Owner");
  cFacilityPlacementRecord genZero = CityRecord(0, 2, "Gen");
  cFacilityPlacementRecord outOfPlay = CityRecord(1, OWNER_OUT_OF_PLAY, "Away");
  cFacilityPlacementRecord longName = CityRecord(1, 2, "x");
  std::memset(longName.m_acName, 'A', 32);  // no terminator
  longName.m_nHarbours = 5;
  cFacilityPlacementRecord bar{};
  bar.m_nSlotWord = 3;
  // Names the city in slot 0 by its full handle, generation 3 included; another generation would
  // not resolve to it.
  bar.m_hParent = MakeHandle(0, 3);
  bar.m_afPosition[1] = 1;
  bar.m_nOwner = 2;
  bar.m_nType = FACILITY_SHIPYARD;
  bar.m_afPointA[1] = 1;
  bar.m_afPointA[2] = 0.01f;
  bar.m_nWordC = 321;
  std::vector<u8> file = FacilityFile({{0, ok}, {1, unused}, {2, typeZero}, {3, badType}, {4, badOwner}, {5, genZero},
                                       {6, outOfPlay}, {7, longName}, {8, bar}});
  // Slots 0, 6, 7 and 8 load; the five between are refused for a clear in-use bit, type 0, type 9,
  // owner 80 and generation 0.
  EXPECT_EQ(ApplyFacilityPlacementBytes(file.data(), u32(file.size())), 4);
  cCity* lima = static_cast<cCity*>(g_FacilityPool.GetByHandle(MakeHandle(0, 3)));
  ASSERT_NE(lima, nullptr);
  EXPECT_EQ(g_FacilityPool.GetByHandle(MakeHandle(0, 2)), nullptr);  // only the stored generation
  EXPECT_EQ(lima->m_afPosition[0], 1.0f);
  EXPECT_EQ(lima->m_nHarbours, 2u);
  EXPECT_EQ(lima->m_aiNeighbours[0], 12);
  EXPECT_EQ(lima->m_aiNeighbours[1], -1);
  EXPECT_EQ(lima->m_nNameHash, HashStringOneAtATime("Lima"));
  for (u32 s : {1u, 2u, 3u, 4u, 5u}) EXPECT_EQ(g_FacilityPool.GetByIndex(i32(s)), nullptr) << s;
  cCity* away = static_cast<cCity*>(g_FacilityPool.GetByIndex(6));
  ASSERT_NE(away, nullptr);
  EXPECT_EQ(away->m_nOwner, OWNER_OUT_OF_PLAY);
  cCity* longCity = static_cast<cCity*>(g_FacilityPool.GetByIndex(7));
  ASSERT_NE(longCity, nullptr);
  // The name field has 32 bytes, and the last must become the terminator, which leaves 31 of the
  // 32 letters.
  EXPECT_EQ(std::strlen(longCity->m_acName), 31u);
  // A harbour count of 5 is out of range and becomes 0, while the city itself is kept.
  EXPECT_EQ(longCity->m_nHarbours, 0u);
  cShipyard* yard = static_cast<cShipyard*>(g_FacilityPool.GetByIndex(8));
  ASSERT_NE(yard, nullptr);
  EXPECT_EQ(g_FacilityPool.GetByHandle(yard->m_hParent), lima);
  EXPECT_EQ(yard->m_nSeaPoint, 321);
  EXPECT_NEAR(yard->m_afSpawnPoint[2], 0.01f, 1e-3f);
  // A short file: only its whole records count.
  EXPECT_EQ(ApplyFacilityPlacementBytes(file.data(), FACILITY_PLACEMENT_RECORD_BYTES + 5), 1);
}

TEST_F(WorldTest, OwnerFileRecords) {
  std::vector<u8> file = FacilityFile({{0, CityRecord(1, 2, "A")}, {1, CityRecord(1, OWNER_OUT_OF_PLAY, "B")}});
  ApplyFacilityPlacementBytes(file.data(), u32(file.size()));
  // Records are three bytes: a slot, low byte first, then an owner. Slot 0 gets 5 and then 6, and
  // slot 1 gets 2, which makes three applied. Slots 600 (0x58, 0x02) and 9 hold no facility, owner
  // 70 is refused, and the last two bytes are no whole record.
  const u8 owners[] = {0, 0, 5, 0, 0, 6, 1, 0, 2, 0x58, 0x02, 3, 9, 0, 1, 0, 0, 70, 1, 0};
  EXPECT_EQ(ApplyFacilityOwnerBytes(owners, sizeof(owners)), 3);
  EXPECT_EQ(g_FacilityPool.GetByIndex(0)->m_nOwner, 6);  // the later record wins
  EXPECT_EQ(g_FacilityPool.GetByIndex(1)->m_nOwner, 2);  // brought into play
}

TEST_F(WorldTest, ArmyFileRecordsAndCarriage) {
  std::vector<u8> file;
  PoolHandle hTr = MakeHandle(4, 2), hInf = MakeHandle(9, 1), hLone = MakeHandle(10, 1);
  cUnitPlacementRecord tr = ArmyRecord(hTr, UNIT_TRANSPORT, 3);
  // The cargo's own record comes later in the file, so the link can only be settled once that army
  // exists too.
  tr.m_hCargo = hInf;
  tr.m_hCarrier = 0x1234;  // ignored for transports
  cUnitPlacementRecord inf = ArmyRecord(hInf, UNIT_INFANTRY, 3);
  inf.m_hCarrier = hTr;
  inf.m_nFleet = 0;
  cUnitPlacementRecord lone = ArmyRecord(hLone, UNIT_INFANTRY, 3);
  lone.m_hCarrier = hTr;  // the transport does not carry it: cleared
  lone.m_nFleet = 6;
  AppendArmy(file, tr);
  AppendArmy(file, inf);
  AppendArmy(file, lone);
  AppendArmy(file, ArmyRecord(hInf, UNIT_CAVALRY, 3));               // duplicate handle
  AppendArmy(file, ArmyRecord(MakeHandle(3000 & 0xFFF, 1), 1, 3));   // slot beyond the pool
  AppendArmy(file, ArmyRecord(MakeHandle(11, 0), 1, 3));             // generation 0
  AppendArmy(file, ArmyRecord(MakeHandle(12, 1), 10, 3));            // no such type
  AppendArmy(file, ArmyRecord(MakeHandle(13, 1), 1, 127));           // no such player
  file.resize(file.size() + 20);                                     // a short last record
  // Only the first three records count; the five spoiled ones and the 20 stray bytes add nothing.
  EXPECT_EQ(ApplyUnitPlacementBytes(0, file.data(), u32(file.size())), 3);
  cUnit* t = g_UnitPool.GetByHandle(hTr);
  cUnit* i = g_UnitPool.GetByHandle(hInf);
  cUnit* l = g_UnitPool.GetByHandle(hLone);
  ASSERT_TRUE(t && i && l);
  // For a repeated handle the first record wins, unlike the owner file, where the later one does.
  EXPECT_EQ(i->m_nType, UNIT_INFANTRY);
  EXPECT_TRUE(i->IsCarried());
  EXPECT_EQ(t->GetCargoUnit(0), i);
  // Carriage needs both sides to agree: this army names the transport, but the transport names the
  // other infantry as cargo.
  EXPECT_FALSE(l->IsCarried());
  EXPECT_EQ(i->m_iFleet, -1);
  EXPECT_EQ(l->m_iFleet, 6);
  EXPECT_EQ(l->m_nSeed, 77);
  EXPECT_TRUE(l->IsIdle(0));
  EXPECT_EQ(g_UnitPool.m_nLiveCount, 3u);
}

TEST_F(WorldTest, PlacementFilesFromAFolder) {
  std::string dir = std::string(std::getenv("HOME")) + "/placement/";
  std::filesystem::create_directories(dir);
  SetPlacementFolder(dir.c_str());
  std::vector<u8> fac = FacilityFile({{0, CityRecord(1, 2, "A")}, {1, CityRecord(1, 4, "B")}});
  FILE* f = std::fopen((dir + "world.fac").c_str(), "wb");
  std::fwrite(fac.data(), 1, fac.size(), f);
  // Closing flushes the buffered bytes, so the loader below finds the complete file.
  std::fclose(f);
  // The stem selects the operation's own files, here testop.uni, so it is set before either load;
  // world.fac does not depend on it.
  std::snprintf(g_acCurrentOperationStem, sizeof(g_acCurrentOperationStem), "%s", "testop");
  LoadLevelFacilities();  // no owner file: the placed facilities turn neutral
  EXPECT_EQ(g_FacilityPool.m_nLiveCount, 2u);
  // The record says owner 4, so the 0 comes from the missing owner file.
  EXPECT_EQ(g_FacilityPool.GetByIndex(1)->m_nOwner, 0);
  std::vector<u8> uni;
  AppendArmy(uni, ArmyRecord(MakeHandle(2, 1), UNIT_CAVALRY, 4));
  f = std::fopen((dir + "testop.uni").c_str(), "wb");
  std::fwrite(uni.data(), 1, uni.size(), f);
  std::fclose(f);
  StartLevelUnits(0);
  EXPECT_NE(g_UnitPool.GetByHandle(MakeHandle(2, 1)), nullptr);
  char path[128];
  // A stem that would lead out of the placement folder gets no path, and neither does an empty
  // one.
  EXPECT_FALSE(BuildPlacementPath("../etc/passwd", ".uni", path, sizeof(path)));
  EXPECT_FALSE(BuildPlacementPath("", ".uni", path, sizeof(path)));
  SetPlacementFolder(nullptr);
}
