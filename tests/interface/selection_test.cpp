/*
 * Checks which armies may share a selection, how the selection survives deaths and replacements,
 * and which army or facility is picked at the cursor. The selection lives in one global that holds
 * pointers next to handles: storing writes the handles, and resolving turns them back into
 * pointers and closes gaps, so tests that destroy or swap armies store first. Picking compares
 * distances on the screen, breaks ties by stack key and puts facilities at a disadvantage; the
 * last test covers the order of armies by owner.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/interface/controls_fixture.h"

using SelectionTest = ControlsTest;

TEST_F(SelectionTest, ClassRulesKeepLandAndSeaApartAndLetAircraftJoinEither) {
  struct Case {
    std::vector<i32> selected;
    i32 offered;
    bool accepted;
  };
  const Case cases[] = {
      {{UNIT_INFANTRY}, UNIT_FRIGATE, false},
      {{UNIT_INFANTRY}, UNIT_BOMBER, true},
      {{UNIT_BOMBER}, UNIT_FRIGATE, true},
      {{UNIT_BOMBER}, UNIT_INFANTRY, true},
      {{UNIT_FRIGATE, UNIT_FIGHTER}, UNIT_CAVALRY, false},
      {{}, UNIT_TRANSPORT, true},
  };
  for (const Case& c : cases) {
    ClearSelection();
    // Clearing the list is followed by a fresh summary for zero armies, so the class rules start
    // without the domain of the case before.
    SummarizeSelection(g_Selection.m_apUnits, 0, &g_Selection.m_nDomain, &g_Selection.m_nDomainMask,
                       &g_Selection.m_bAllInBattle);
    bool used = false;
    for (i32 t : c.selected) ASSERT_TRUE(TryAddArmyToSelection(Own(t, 0, 0), &used));
    cUnit* u = Own(c.offered, 5, 5);
    EXPECT_EQ(TryAddArmyToSelection(u, &used), c.accepted) << "offered type " << c.offered;
    EXPECT_FALSE(TryAddArmyToSelection(g_Selection.m_apUnits[0], &used)) << "an army is never selected twice";
  }
}

TEST_F(SelectionTest, SixtyFourIsTheLimitAndAddingCountsOnlyWhatFits) {
  cUnit* armies[70];
  for (i32 i = 0; i < 70; ++i) armies[i] = Own(UNIT_INFANTRY, f32(i), 0);
  SetSelection(armies, 60);
  g_nPendingSelectSounds = 0;
  AddToSelection(armies + 60, 10);
  EXPECT_EQ(g_Selection.m_nCount, 64);
  // Sixty are selected, so only four of the ten fit, and only those four count for the sounds.
  EXPECT_EQ(g_nPendingSelectSounds, 4);
  bool used = false;
  // Armies 0 to 63 fill the selection, so this one is refused for lack of room and not as a
  // duplicate.
  EXPECT_FALSE(TryAddArmyToSelection(armies[69], &used));
  SetSelection(armies, 70);
  EXPECT_EQ(g_Selection.m_nCount, 64);
  EXPECT_EQ(g_nPendingSelectSounds, 10) << "the clicks are capped at 10";
}

// An army that dies between the tick's store and the render pass's resolve must not take a live
// army with it at the next resolve.
TEST_F(SelectionTest, ResolveClosesUpSoASecondResolveKeepsEveryLiveArmy) {
  cUnit* a = Own(UNIT_INFANTRY, 0, 0);
  cUnit* b = Own(UNIT_INFANTRY, 1, 0);
  cUnit* c = Own(UNIT_INFANTRY, 2, 0);
  cUnit* list[3] = {a, b, c};
  SetSelection(list, 3);
  StoreSelectionHandles();
  DestroyUnit(b);
  ResolveSelection(THREAD_SLOT_MAIN);
  ASSERT_EQ(g_Selection.m_nCount, 2);
  // If the first resolve had shortened only the count, the handles would still read a, b, c; with
  // a count of 2 this call would find a and the dead b, and lose c.
  ResolveSelection(THREAD_SLOT_MAIN);
  ASSERT_EQ(g_Selection.m_nCount, 2);
  EXPECT_EQ(g_Selection.m_apUnits[0], a);
  EXPECT_EQ(g_Selection.m_apUnits[1], c);
  EXPECT_EQ(g_Selection.m_ahUnits[2], 0u);
}

TEST_F(SelectionTest, HandOverPutsTheJoiningArmyInTheLeaversPlaceWhenTheClassesAllow) {
  cUnit* inf = Own(UNIT_INFANTRY, 0, 0);
  cUnit* transport = Own(UNIT_TRANSPORT, 0, 1);
  cUnit* list[1] = {inf};
  SetSelection(list, 1);
  StoreSelectionHandles();
  transport->m_nFlagsE |= 0x01;
  HandOverSelection(THREAD_SLOT_MAIN, inf, transport);
  ASSERT_EQ(g_Selection.m_nCount, 1);
  EXPECT_EQ(g_Selection.m_apUnits[0], transport);
  EXPECT_EQ(transport->m_nFlagsE & 0x01, 0);
  // Pointer and handle have to change together, or the next resolve would bring back the old army.
  EXPECT_EQ(g_Selection.m_ahUnits[0], GetUnitHandle(transport));

  // With armor staying behind the selection moves on land: the transport is not taken.
  cUnit* armor = Own(UNIT_CAVALRY, 0, 2);
  cUnit* both[2] = {inf, armor};
  SetSelection(both, 2);
  StoreSelectionHandles();
  HandOverSelection(THREAD_SLOT_MAIN, inf, transport);
  // The leaver goes even though nobody takes its place.
  ASSERT_EQ(g_Selection.m_nCount, 1);
  EXPECT_EQ(g_Selection.m_apUnits[0], armor);

  // An army that is not selected hands nothing over.
  HandOverSelection(THREAD_SLOT_MAIN, inf, transport);
  EXPECT_EQ(g_Selection.m_nCount, 1);
}

TEST_F(SelectionTest, AProducedArmyIsSelectedOnlyWhenItsFacilityIsHovered) {
  cFacility* barracks = Facility(FACILITY_BARRACKS, 3, 1, 0, 0);
  cFacility* other = Facility(FACILITY_BARRACKS, 4, 1, 50, 0);
  cUnit* u = Own(UNIT_INFANTRY, 0, 0);
  g_hHoveredFacility = g_FacilityPool.GetHandle(barracks);
  SelectProducedUnit(THREAD_SLOT_MAIN, other, u);
  EXPECT_EQ(g_Selection.m_nCount, 0);
  SelectProducedUnit(THREAD_SLOT_MAIN, barracks, u);
  EXPECT_EQ(g_hHoveredFacility, 0u);
  ResolveSelection(THREAD_SLOT_MAIN);
  ASSERT_EQ(g_Selection.m_nCount, 1);
  EXPECT_EQ(g_Selection.m_apUnits[0], u);
}

TEST_F(SelectionTest, EqualDistancesGoToTheGreaterStackKey) {
  cUnit* low = Own(UNIT_INFANTRY, 20, 0);
  cUnit* high = Own(UNIT_CAVALRY, 20, 0);
  low->m_fStackKey = 0.2f;
  high->m_fStackKey = 0.7f;
  cUnit* armies[PICK_LIST_CAPACITY];
  cFacility* facilities[PICK_LIST_CAPACITY];
  i32 na = 0, nf = 0;
  cEntity* closest = nullptr;
  CollectEntitiesAtCursor(THREAD_SLOT_MAIN, armies, facilities, &na, &nf, &closest, 0.17f, 1);
  EXPECT_EQ(na, 2);
  EXPECT_EQ(closest, high);
  // Swapping the keys swaps the winner, so neither creation order nor unit type decides.
  std::swap(low->m_fStackKey, high->m_fStackKey);
  CollectEntitiesAtCursor(THREAD_SLOT_MAIN, armies, facilities, &na, &nf, &closest, 0.17f, 1);
  EXPECT_EQ(closest, low);
}

TEST_F(SelectionTest, FacilitiesCompeteWithAHandicap) {
  // At this camera 1 km is about 0.0019 screen units.
  cUnit* army = Own(UNIT_INFANTRY, 20, 0);
  f32 sa[2], sc[2];
  ASSERT_TRUE(ProjectGlobePointToNdc(sa, army->m_afPosition));
  ASSERT_TRUE(ProjectGlobePointToNdc(sc, g_vGlobeCursor));
  const f32 armyDistance = std::hypot(sa[0] - sc[0], sa[1] - sc[1]);
  const f32 unitsPerKm = armyDistance / 20.0f;
  struct Case {
    f32 nearerBy;
    bool facilityWins;
  };
  // Screen distances are turned back into km. With about 0.0019 units per km, 0.02 puts the
  // facility about 9.5 km from the cursor, where it still loses to the army at 20; 0.04 puts it
  // about 1 km away, and it wins.
  for (const Case& c : {Case{0.02f, false}, Case{0.04f, true}}) {
    ClearFacilityPool();
    Facility(FACILITY_BARRACKS, 7, 1, 20.0f - c.nearerBy / unitsPerKm, 0);
    cUnit* armies[PICK_LIST_CAPACITY];
    cFacility* facilities[PICK_LIST_CAPACITY];
    i32 na = 0, nf = 0;
    cEntity* closest = nullptr;
    CollectEntitiesAtCursor(THREAD_SLOT_MAIN, armies, facilities, &na, &nf, &closest, 0.17f, 1);
    ASSERT_EQ(nf, 1);
    EXPECT_EQ(closest->IsFacility(), c.facilityWins) << "nearer by " << c.nearerBy;
  }
}

TEST_F(SelectionTest, OffScreenAndBehindTheEyePickNothing) {
  Own(UNIT_INFANTRY, 0, 0);
  Facility(FACILITY_BARRACKS, 3, 1, 0, 0);
  // A quarter of the globe away, beyond the screen's edge at this zoom.
  const f32 aside[3] = {0, 1, 0};
  std::memcpy(g_vGlobeCursor, aside, sizeof(aside));
  f32 screen[2];
  ASSERT_FALSE(ProjectGlobePointToNdc(screen, g_vGlobeCursor));
  cUnit* armies[PICK_LIST_CAPACITY];
  cFacility* facilities[PICK_LIST_CAPACITY];
  // Starting at 5 proves that the call itself writes the zeros.
  i32 na = 5, nf = 5;
  cEntity* closest = nullptr;
  CollectEntitiesAtCursor(THREAD_SLOT_MAIN, armies, facilities, &na, &nf, &closest, 0.17f, -1);
  EXPECT_EQ(na + nf, 0);
  EXPECT_EQ(closest, nullptr);
  cUnit* a = nullptr;
  cFacility* f = nullptr;
  PickOwnEntityAtCursor(&a, &f, nullptr);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(f, nullptr);

  // A point behind the eye (w < 0) would come out of the divide mirrored onto the screen.
  f32 saved[16];
  std::memcpy(saved, g_mViewProjection, sizeof(saved));
  // For the point below this gives w = -0.6, and x / w = -1 would land on the edge of the screen.
  f32 m[16] = {1, 0, 0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  std::memcpy(g_mViewProjection, m, sizeof(m));
  const f32 p[3] = {0.6f, 0.0f, 0.8f};
  f32 s[2];
  // Must not be an ASSERT: returning here would leave the test matrix in the shared global.
  EXPECT_FALSE(ProjectGlobePointToNdc(s, p));
  std::memcpy(g_mViewProjection, saved, sizeof(saved));
}

TEST_F(SelectionTest, OwnersSortFromTheLocalPlayerOnAndOneOwnersArmiesByStackKey) {
  g_iLocalPlayer = 5;
  const u8 owners[] = {4, 0, 63, 7, 6, 5, 5};
  cUnit* list[7];
  for (i32 i = 0; i < 7; ++i) {
    list[i] = Army(UNIT_INFANTRY, owners[i], f32(i), 0);
    list[i]->m_fStackKey = f32(i);
  }
  SortUnitsByOwnerAndType(list, 7);
  // The expected order matches (owner - 5) modulo 64: 5 gives 0, 6 gives 1, 7 gives 2, 63 gives
  // 58, 0 gives 59 and 4 gives 63.
  const u8 expected[] = {5, 5, 6, 7, 63, 0, 4};
  for (i32 i = 0; i < 7; ++i) EXPECT_EQ(list[i]->m_nOwner, expected[i]) << i;
  // The two armies of player 5 have keys 5 and 6, and the greater comes first.
  EXPECT_GT(list[0]->m_fStackKey, list[1]->m_fStackKey);
}
