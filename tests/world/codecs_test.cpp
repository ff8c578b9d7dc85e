/*
 * Pins down the byte layout of saved armies, tasks, facilities, players and battles. Golden tests
 * set fields to known values and look for them at fixed offsets, while round trips encode live
 * state, wipe or replace it, decode and compare. Pool images hold every slot with its generation,
 * so handles and task indices taken before the save must still resolve after the load. Damaged
 * images must be refused before the live pool changes.
 */
#include <cstring>
#include <vector>

#include "world/players.h"
#include "world/save_codecs.h"
#include "world_fixture.h"

TEST(CodecTest, FieldListsAddUpToTheDocumentedSizes) {
  for (u8 t = 1; t <= 9; ++t) EXPECT_EQ(MeasureUnitRecord(t), UNIT_SAVE_RECORD_BYTES) << int(t);
  // Type 11 is left out because no task class has it; the damaged image test uses it as a bad
  // type.
  for (u32 t : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 12u}) EXPECT_EQ(MeasureTaskRecord(t), TASK_SAVE_RECORD_BYTES) << t;
  for (u8 t = 0; t <= 6; ++t) EXPECT_EQ(MeasureFacilityRecord(t), FACILITY_SAVE_RECORD_BYTES) << int(t);
  EXPECT_EQ(MeasurePlayerRecord(), PLAYER_SAVE_RECORD_BYTES);
  EXPECT_EQ(MeasureBattleRecord(), BATTLE_SAVE_RECORD_BYTES);
  // The unit image is 2000 records of 264 bytes, 2000 slot words of 4 bytes and 12 bytes more:
  // 528000 + 8000 + 12.
  EXPECT_EQ(UNIT_POOL_IMAGE_BYTES, 536012u);
  EXPECT_EQ(TASK_POOL_IMAGE_BYTES, 1248012u);
  EXPECT_EQ(FACILITY_POOL_IMAGE_BYTES, 110412u);
}

namespace {
// Builds the word from single bytes, low byte first, so the expected layout does not depend on the
// byte order or alignment rules of the machine running the test.
u32 U32At(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
f32 F32At(const u8* p) {
  u32 b = U32At(p);
  f32 v;
  // Copies the bits instead of converting the number, so the float is exactly what the four bytes
  // encode.
  std::memcpy(&v, &b, 4);
  return v;
}
}  // namespace

TEST_F(WorldTest, GoldenBytesOfArmyTaskFacilityPlayerBattle) {
  cTransport* tr = static_cast<cTransport*>(CreateUnit(0, UNIT_TRANSPORT));
  Set3(tr->m_afPosition, 0.25f, 0.5f, -0.75f);
  // Values whose bytes differ show up a swapped order: 0xBEEF must appear as 0xEF at offset 20 and
  // 0xBE at 21.
  tr->m_nSeed = 0xBEEF;
  tr->m_nOwner = 7;
  tr->m_fStrength = 0.5f;
  tr->m_iBattle = 3;
  tr->m_iFleet = 0x1234;
  tr->m_iTask = 0x0102;
  tr->m_hCargo = 0xCAFE1001;
  tr->m_pMiniRender = tr;  // a pointer never reaches the bytes
  u8 rec[UNIT_SAVE_RECORD_BYTES];
  EncodeUnitRecord(tr, rec);
  EXPECT_EQ(U32At(rec + 0), 0u);
  EXPECT_EQ(F32At(rec + 4), 0.25f);
  EXPECT_EQ(F32At(rec + 12), -0.75f);
  EXPECT_EQ(U32At(rec + 16), 0u);
  EXPECT_EQ(rec[20], 0xEF);
  EXPECT_EQ(rec[21], 0xBE);
  EXPECT_EQ(rec[32], 7);
  EXPECT_EQ(rec[64], UNIT_TRANSPORT);
  EXPECT_EQ(F32At(rec + 72), 0.5f);
  EXPECT_EQ(rec[84], 3);
  EXPECT_EQ(rec[85], 0);
  EXPECT_EQ(rec[166], 0x34);
  EXPECT_EQ(rec[236], 0x02);
  EXPECT_EQ(rec[237], 0x01);
  EXPECT_EQ(U32At(rec + 248), 0xCAFE1001u);
  // The pointer was only a non-null marker for the encoder, so it is cleared before later code can
  // take the unit for a render object.
  tr->m_pMiniRender = nullptr;

  cTaskAttack* at = static_cast<cTaskAttack*>(CreateTask(TASK_ATTACK));
  // An index of -1 is stored as two 0xFF bytes at offset 12, while the child index 5 lands at 16.
  at->m_iNext = -1;
  at->m_iChild = 5;
  at->m_hTarget = 0x3004;
  at->m_fStandOff = 2.0f;
  at->m_fSpeed = 9.0f;
  u8 task[TASK_SAVE_RECORD_BYTES];
  EncodeTaskImage(at, task);
  EXPECT_EQ(U32At(task + 4), u32(TASK_ATTACK));
  EXPECT_EQ(U32At(task + 8), 1u);
  EXPECT_EQ(task[12], 0xFF);
  EXPECT_EQ(task[13], 0xFF);
  EXPECT_EQ(task[16], 5);
  EXPECT_EQ(U32At(task + 20), 0x3004u);
  EXPECT_EQ(F32At(task + 60), 2.0f);
  EXPECT_EQ(F32At(task + 68), 9.0f);

  cCity* city = static_cast<cCity*>(CreateFacilityAtHandle(FACILITY_CITY, MakeHandle(9, 2)));
  std::snprintf(city->m_acName, 32, "Oslo");
  city->m_nPopulation = 1234;
  city->m_iIncomeBlockedOwner = 4;
  // Neighbour indices take two bytes each, so the first is at 160 and the second, never set here,
  // reads 0xFF at 162.
  city->m_aiNeighbours[0] = 17;
  u8 fac[FACILITY_SAVE_RECORD_BYTES];
  EncodeFacilityRecord(city, fac);
  EXPECT_EQ(fac[40], FACILITY_CITY);
  EXPECT_EQ(U32At(fac + 48), 0xFFFFFFFFu);  // no marker
  // Five bytes are compared so that the terminating zero of the name is checked too.
  EXPECT_EQ(std::memcmp(fac + 72, "Oslo", 5), 0);
  EXPECT_EQ(U32At(fac + 108), 1234u);
  EXPECT_EQ(fac[160], 17);
  EXPECT_EQ(fac[162], 0xFF);
  EXPECT_EQ(fac[177], 4);

  g_aPlayers[3].SetNation(3);
  g_aPlayers[3].m_fFunds = 1500;
  g_aPlayers[3].m_nKind = PLAYER_COMPUTER;
  g_aPlayers[3].m_anBuilt[9] = 6;
  u8 pl[PLAYER_SAVE_RECORD_BYTES];
  EncodePlayerRecord(&g_aPlayers[3], pl);
  EXPECT_EQ(F32At(pl + 0), 1500.0f);
  EXPECT_EQ(U32At(pl + 56), 0xFFFFFFFFu);
  EXPECT_EQ(pl[60], PLAYER_COMPUTER);
  EXPECT_EQ(U32At(pl + 64), 2u);
  EXPECT_EQ(std::memcmp(pl + 68, "Britain", 8), 0);
  EXPECT_EQ(U32At(pl + 168), 6u);

  // Static storage keeps this object, whose record runs to more than 8900 bytes, off the stack.
  static cBattle b{};
  b.m_ahParticipants[0] = 0x1001;
  b.m_nCount = 1;
  b.m_iMarkerSlot = -1;
  b.m_nFlags = 1;
  b.m_fAIDays = 2.5f;
  // Index 63 is the last of the 64 outlook floats, found at 8556 + 4 * 63 = 8808; a table that is
  // too short or shifted would miss it.
  b.m_afAIOutlook[63] = 0.75f;
  b.m_nNavalSides = 2;
  b.m_afOutlineCorner[2] = 4.0f;
  static u8 br[BATTLE_SAVE_RECORD_BYTES];
  EncodeBattleRecord(&b, br);
  EXPECT_EQ(U32At(br + 0), 0x1001u);
  EXPECT_EQ(U32At(br + 8524), 1u);
  EXPECT_EQ(br[8548], 1);
  EXPECT_EQ(F32At(br + 8552), 2.5f);
  EXPECT_EQ(F32At(br + 8556 + 4 * 63), 0.75f);
  EXPECT_EQ(br[8876], 2);
  EXPECT_EQ(F32At(br + 8904), 4.0f);
}

TEST_F(WorldTest, PoolImagesRoundTripAndKeepHandles) {
  cUnit* inf = Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* tr = Army(UNIT_TRANSPORT, 1, 5, 0);
  DestroyUnit(Army(UNIT_CAVALRY, 2, 0, 0));  // a free slot with a raised generation
  PoolHandle hInf = g_UnitPool.GetHandle(inf), hTr = g_UnitPool.GetHandle(tr);
  f32 dest[3];
  PointAtKm(40, 0, dest);
  GiveUnitMoveTaskOrWait(0, inf, dest, false);
  // The wait is appended behind the path task, giving the infantry a chain of two, so the image
  // has to keep the next index as well as the first task.
  SetOrAppendUnitTask(inf, CreateTask(TASK_WAIT), true);
  cTaskFollow* follow = static_cast<cTaskFollow*>(CreateTask(TASK_FOLLOW));
  follow->SetTarget(hInf);
  // The child hangs on the follow task by index alone. It is neither the army's own task nor a
  // next link, so it checks a third way of reaching a task.
  follow->m_iChild = GetTaskIndex(CreateTask(TASK_WAIT));
  SetOrAppendUnitTask(tr, follow, false);
  cFacility* city = Facility(FACILITY_SHIPYARD, 42, 3, 1, 1);
  static_cast<cShipyard*>(city)->m_ahDocked[1] = hTr;

  std::vector<u8> units(UNIT_POOL_IMAGE_BYTES), tasks(TASK_POOL_IMAGE_BYTES), facs(FACILITY_POOL_IMAGE_BYTES);
  EncodeUnitPoolImage(units.data());
  EncodeTaskPoolImage(tasks.data());
  EncodeFacilityPoolImage(facs.data());
  u32 liveTasks = g_TaskPool.m_nLiveCount;
  // Starting a level first replaces the live state, so whatever is found below must come from the
  // images.
  StartWorldLevel();
  ASSERT_TRUE(DecodeUnitPoolImage(units.data(), u32(units.size())));
  ASSERT_TRUE(DecodeTaskPoolImage(tasks.data(), u32(tasks.size())));
  ASSERT_TRUE(DecodeFacilityPoolImage(facs.data(), u32(facs.size())));
  EXPECT_EQ(g_TaskPool.m_nLiveCount, liveTasks);
  cUnit* inf2 = g_UnitPool.GetByHandle(hInf);
  cUnit* tr2 = g_UnitPool.GetByHandle(hTr);
  ASSERT_NE(inf2, nullptr);
  ASSERT_NE(tr2, nullptr);
  EXPECT_EQ(inf2->GetTaskType(), u32(TASK_FOLLOW_PATH));
  ASSERT_NE(inf2->GetTask()->m_iNext, TASK_NONE);
  cTaskFollow* f2 = static_cast<cTaskFollow*>(tr2->GetTask());
  EXPECT_EQ(f2->m_hTarget, hInf);
  EXPECT_NE(GetTaskByIndex(f2->m_iChild), nullptr);  // the child survives as an index
  EXPECT_EQ(g_UnitPool.m_nLiveCount, 2u);
  // The destroyed cavalry had the third slot, so the highest index in use is 1 again.
  EXPECT_EQ(g_UnitPool.m_iHighestIndex, 1);
  cShipyard* s = static_cast<cShipyard*>(g_FacilityPool.GetByHandle(MakeHandle(42, 1)));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_ahDocked[1], hTr);
  // A new army takes the freed slot with the next generation.
  cUnit* fresh = CreateUnit(0, UNIT_INFANTRY);
  EXPECT_EQ(HandleGeneration(g_UnitPool.GetHandle(fresh)), 2u);
  // Destroying the armies must free their whole task trees, the appended wait and the follow
  // task's child included. A task lost in the round trip would leave the count above 9.
  DestroyUnit(inf2);
  DestroyUnit(tr2);
  DestroyUnit(fresh);
  EXPECT_EQ(g_TaskPool.m_nLiveCount, 9u);  // only the prototypes' waits are left
}

TEST_F(WorldTest, PlayerAndBattleRecordsRoundTrip) {
  g_aPlayers[6].SetNation(20);
  g_aPlayers[6].m_fFunds = 321.5f;
  g_aPlayers[6].m_iPeer = 2;
  g_aPlayers[6].m_nFlags = 0x35;
  g_aPlayers[6].m_anBuilt[3] = 4;
  u8 rec[PLAYER_SAVE_RECORD_BYTES];
  EncodePlayerRecord(&g_aPlayers[6], rec);
  // Decoding into a blank player and encoding again exposes a set field that the decoder drops, as
  // it would come back as zero in the second record.
  cPlayer back{};
  DecodePlayerRecord(&back, rec);
  u8 again[PLAYER_SAVE_RECORD_BYTES];
  EncodePlayerRecord(&back, again);
  EXPECT_EQ(std::memcmp(rec, again, sizeof(rec)), 0);
  EXPECT_STREQ(back.m_acName, "India");

  static cBattle b{}, c{};
  b.m_nCount = 2;
  b.m_ahParticipants[1] = 0x2003;
  b.m_afValueLost[63] = 12.5f;
  b.m_nEffectPeriod = 3333;
  b.m_abNavalSide[5] = 1;
  b.m_afPanelColour[3] = 0.6f;
  static u8 br[BATTLE_SAVE_RECORD_BYTES], br2[BATTLE_SAVE_RECORD_BYTES];
  EncodeBattleRecord(&b, br);
  DecodeBattleRecord(&c, br);
  EncodeBattleRecord(&c, br2);
  EXPECT_EQ(std::memcmp(br, br2, sizeof(br)), 0);
  EXPECT_EQ(c.m_ahParticipants[1], 0x2003u);
  // Offset 8524 holds the participant count, as in the golden test. Without the cut, loops over
  // m_nCount would run past the handle table.
  PutU32(br + 8524, 5000);  // a count beyond the participants is cut to the table
  DecodeBattleRecord(&c, br);
  EXPECT_EQ(c.m_nCount, i32(BATTLE_PARTICIPANT_CAPACITY));
}

TEST_F(WorldTest, DamagedPoolImagesAreRefusedWhole) {
  Army(UNIT_INFANTRY, 1, 0, 0);
  std::vector<u8> units(UNIT_POOL_IMAGE_BYTES);
  EncodeUnitPoolImage(units.data());
  std::vector<u8> badType = units;
  // Offset 64 is the type byte of the first record, and 10 lies past the valid army types 1 to 9.
  badType[64] = 10;
  EXPECT_FALSE(DecodeUnitPoolImage(badType.data(), u32(badType.size())));
  std::vector<u8> badGen = units;
  // The slot words follow the 2000 records, four bytes each, so slot 5 has its word 20 bytes in.
  u8* words = badGen.data() + 2000 * 264;
  words[4 * 5] = 1;  // slot 5 in use with generation 0
  EXPECT_FALSE(DecodeUnitPoolImage(badGen.data(), u32(badGen.size())));
  // A single missing byte is enough for the size check to refuse the image.
  EXPECT_FALSE(DecodeUnitPoolImage(units.data(), u32(units.size()) - 1));
  EXPECT_EQ(g_UnitPool.m_nLiveCount, 1u);  // the live pool is as it was
  std::vector<u8> tasks(TASK_POOL_IMAGE_BYTES);
  EncodeTaskPoolImage(tasks.data());
  tasks[4] = 11;  // slot 0 holds a task of no class
  EXPECT_FALSE(DecodeTaskPoolImage(tasks.data(), u32(tasks.size())));
}
