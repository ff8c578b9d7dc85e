/*
 * Turns units, tasks, facilities, players and battles into fixed-size records and back, and packs
 * three object pools into images that restore objects at their old handles. One Visit function per
 * record names its fields with their byte offsets, and the visitor passed in decides whether a
 * pass measures, writes or reads. Encoders clear the record and run a writer over it; decoders run
 * a reader and then repair what a record cannot carry, such as pointers. A pool image is checked
 * as a whole before the live pool is cleared, and then each live slot is constructed from the type
 * in its record and filled.
 */
#include "world/save_codecs.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/field_codec.h"

#include "world/battles.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"

namespace {
// The first 40 bytes of unit and facility records; the lists of both carry on at offset 40. Zero
// takes only an offset and a length, so it cannot reach the object, and members without a field
// have to be set by the decoder.
template <class V> void VisitEntity(V& v, cEntity& e) {
  v.Zero(0, 4);
  v.Field(4, e.m_afPosition);
  v.Zero(16, 4);
  v.Field(20, e.m_nSeed);
  v.Field(22, e.m_iRoutePoint);
  v.Field(24, e.m_nPoolIndex);
  v.Field(26, e.m_nLandMassId);
  v.Field(28, e.m_nReserved);
  v.Field(32, e.m_nOwner);
  v.Field(33, e.m_nFlagsA);
  v.Field(34, e.m_nFlagsB);
  v.Field(35, e.m_nHighlightKind);
  v.Field(36, e.m_nObjectiveKind);
  v.Zero(37, 3);
}

// The shared part stops at 248 and each case fills the last 16 bytes up to 264: infantry with a
// 4-byte handle and a 12-byte point, a plane with two single bytes and 14 zeros. The offsets are
// the save format, so moving one changes the meaning of existing saves.
template <class V> void VisitUnit(V& v, cUnit& u) {
  VisitEntity(v, u);
  v.Field(40, u.m_afTargetHeading);
  v.Field(52, u.m_afShownHeading);
  v.Field(64, u.m_nType);
  v.Field(65, u.m_nFlagsC);
  v.Field(66, u.m_nFlagsD);
  v.Field(67, u.m_nFlagsE);
  v.Field(68, u.m_iShippingSlot);
  v.Zero(69, 3);
  v.Field(72, u.m_fStrength);
  v.Field(76, u.m_fCombatFactor);
  v.Field(80, u.m_fSuppliedStrength);
  v.Field(84, u.m_iBattle);
  v.Field(86, u.m_nBattleSlot);
  v.Field(87, u.m_nStackPosition);
  v.Field(88, u.m_fStackOffset);
  v.Field(92, u.m_fTileAlpha);
  v.Field(96, u.m_fStackFraction);
  v.Field(100, u.m_fStackKey);
  v.Field(104, u.m_fIntensity);
  v.Field(108, u.m_nFlashUntil);
  v.Field(112, u.m_nLastBusyTime);
  v.Field(116, u.m_nNewUntil);
  v.Field(120, u.m_nStackId);
  v.Field(122, u.m_iAICityCount);
  v.Field(123, u.m_nStackSize);
  v.Field(124, u.m_abAIAssignments);
  v.Field(166, u.m_iFleet);
  v.Zero(168, 4);
  v.Field(172, u.m_abModelFrame);
  v.Field(220, u.m_nModelFrameFlags);
  v.Zero(221, 3);
  v.Field(224, u.m_fAICounterDays);
  v.Field(228, u.m_fAICounterSlowestDays);
  v.Field(232, u.m_iAIRegion);
  v.Field(234, u.m_nAIActivity);
  v.Field(235, u.m_nAIActivityDetail);
  v.Field(236, u.m_iTask);
  v.Zero(238, 2);
  v.Zero(240, 4);
  v.Zero(244, 4);
  // When reading, m_nType has just been taken from the record, so the record picks the cast. The
  // object must have been constructed from that same byte 64, as DecodeUnitPoolImage does.
  switch (u.m_nType) {
    case UNIT_INFANTRY: {
      cInfantry& i = static_cast<cInfantry&>(u);
      v.Field(248, i.m_hCarrier);
      v.Field(252, i.m_afShippingDestination);
      break;
    }
    case UNIT_TRANSPORT:
      v.Field(248, static_cast<cTransport&>(u).m_hCargo);
      v.Zero(252, 12);
      break;
    case UNIT_FIGHTER:
    case UNIT_BOMBER: {
      cPlane& p = static_cast<cPlane&>(u);
      v.Field(248, p.m_nAirComponent);
      v.Field(249, p.m_nPlaneFlags);
      v.Zero(250, 14);
      break;
    }
    default: v.Zero(248, 16); break;
  }
}

// The 16-byte head of a task record. m_iNext is a pool index, so a queue survives a save only if
// its tasks return to their old slots.
template <class V> void VisitTaskBase(V& v, cTask& t) {
  v.Zero(0, 4);
  v.Field(4, t.m_nType);
  v.Field(8, t.m_nFlags);
  v.Field(12, t.m_iNext);
  v.Zero(14, 2);
}

// In a path task this covers 212 bytes: the destination at 16, then the vertices from 28 up to
// 228, which is 100 two-byte entries. IsTaskImageAcceptable reads the vertices at the same offset
// 28.
template <class V> void VisitRoute(V& v, u32 at, cRoute& r) {
  v.Field(at, r.m_afDestination);
  v.Field(at + 12, r.m_anVertices);
}

// The variable end marks where the last field of the chosen type stops, and the rest is zeroed up
// to the fixed record size: a follow-closely task uses 20 bytes and pads 392, while a flight path
// fills all 412. A type without a case, such as a wait, keeps only the head.
template <class V> void VisitTask(V& v, cTask& t) {
  VisitTaskBase(v, t);
  u32 end = 16;
  switch (t.m_nType) {
    case TASK_FOLLOW_PATH: {
      cTaskFollowPath& p = static_cast<cTaskFollowPath&>(t);
      VisitRoute(v, 16, p.m_Route);
      v.Field(228, p.m_fSpeed);
      v.Field(232, p.m_fBudget);
      v.Field(236, p.m_nPurpose);
      v.Zero(237, 3);
      end = 240;
      break;
    }
    case TASK_PICKUP_UNIT: {
      cTaskPickupUnit& p = static_cast<cTaskPickupUnit&>(t);
      v.Field(16, p.m_iChild);
      v.Zero(18, 2);
      v.Field(20, p.m_hPassenger);
      v.Field(24, p.m_afSeaPoint);
      v.Field(36, p.m_afOrderedFrom);
      v.Field(48, p.m_nState);
      end = 52;
      break;
    }
    case TASK_BE_PICKED_UP: {
      cTaskBePickedupByUnit& p = static_cast<cTaskBePickedupByUnit&>(t);
      v.Field(16, p.m_iChild);
      v.Zero(18, 2);
      v.Field(20, p.m_hTransport);
      v.Field(24, p.m_afLandPoint);
      v.Field(36, p.m_nState);
      end = 40;
      break;
    }
    case TASK_DROP_OFF_UNIT: {
      cTaskDropOffUnit& p = static_cast<cTaskDropOffUnit&>(t);
      v.Field(16, p.m_iChild);
      v.Zero(18, 2);
      v.Field(20, p.m_afSeaPoint);
      v.Field(32, p.m_afLandPoint);
      v.Field(44, p.m_afFinal);
      v.Field(56, p.m_nState);
      end = 60;
      break;
    }
    case TASK_FOLLOW_FLIGHT_PATH: {
      cTaskFollowFlightPath& p = static_cast<cTaskFollowFlightPath&>(t);
      v.Field(16, p.m_Path.m_nWaypoints);
      // All 32 waypoints are visited whatever the count, so the block runs from 20 to 404;
      // waypoint 3 lies at 20 + 36 = 56.
      for (u32 i = 0; i < FLIGHT_PATH_WAYPOINT_CAPACITY; ++i) v.Field(20 + i * 12, p.m_Path.m_aafWaypoints[i]);
      v.Field(404, p.m_fSpeed);
      v.Field(408, p.m_nPathFlags);
      v.Field(410, p.m_nPurpose);
      v.Zero(411, 1);
      end = 412;
      break;
    }
    case TASK_ATTACK: {
      cTaskAttack& p = static_cast<cTaskAttack&>(t);
      v.Field(16, p.m_iChild);
      v.Zero(18, 2);
      v.Field(20, p.m_hTarget);
      v.Field(24, p.m_afPlannedTarget);
      v.Field(36, p.m_afPlannedOwn);
      v.Field(48, p.m_afApproach);
      v.Field(60, p.m_fStandOff);
      v.Field(64, p.m_fExtra);
      v.Field(68, p.m_fSpeed);
      end = 72;
      break;
    }
    case TASK_BATTLE: {
      cTaskBattle& p = static_cast<cTaskBattle&>(t);
      v.Field(16, p.m_nBattle);
      v.Field(18, p.m_nBattleFlags);
      v.Zero(19, 1);
      v.Field(20, p.m_iChild);
      v.Zero(22, 2);
      end = 24;
      break;
    }
    case TASK_FOLLOW: {
      cTaskFollow& p = static_cast<cTaskFollow&>(t);
      v.Field(16, p.m_iChild);  // the child as a task index, so it survives the save
      v.Zero(18, 2);
      v.Field(20, p.m_hTarget);
      v.Field(24, p.m_afPlannedTarget);
      v.Field(36, p.m_afPlannedOwn);
      end = 48;
      break;
    }
    case TASK_REPAIR: {
      cTaskRepair& p = static_cast<cTaskRepair&>(t);
      v.Field(16, p.m_iChild);
      v.Zero(18, 2);
      v.Field(20, p.m_hShipyard);
      v.Field(24, p.m_hRepaired);
      v.Field(28, p.m_nState);
      end = 32;
      break;
    }
    case TASK_FOLLOW_CLOSELY:
      v.Field(16, static_cast<cTaskFollowClosely&>(t).m_hTarget);
      end = 20;
      break;
    default: break;
  }
  if (end < TASK_SAVE_RECORD_BYTES) v.Zero(end, TASK_SAVE_RECORD_BYTES - end);
}

template <class V> void VisitFacility(V& v, cFacility& f) {
  VisitEntity(v, f);
  v.Field(40, f.m_nType);
  v.Field(41, f.m_nFacilityFlags);
  v.Zero(42, 2);
  v.Field(44, f.m_hParent);
  v.Field(48, f.m_iMarkerSlot);
  v.Field(52, f.m_nAIOwner);
  v.Field(53, f.m_nDefenceState);
  v.Zero(54, 2);
  v.Field(56, f.m_nAIWord);
  v.Field(60, f.m_fAIValue);
  v.Field(64, f.m_nFlashUntil);
  v.Zero(68, 4);
  v.Field(72, f.m_acName);
  v.Field(104, f.m_nNameHash);
  u32 end = 108;
  // FACILITY_NONE shares the city layout because ConstructFacilityOfType builds a cCity for it,
  // which keeps the cast valid. An air base has no case and leaves bytes 108 to 179 zero.
  switch (f.m_nType) {
    case FACILITY_NONE:
    case FACILITY_CITY: {
      cCity& c = static_cast<cCity&>(f);
      v.Field(108, c.m_nPopulation);
      v.Field(112, c.m_nHarbours);
      v.Field(116, c.m_aafHarbours[0]);
      v.Field(128, c.m_aafHarbours[1]);
      v.Field(140, c.m_anHarbourPoints);
      v.Field(144, c.m_anAux);
      v.Field(160, c.m_aiNeighbours);
      v.Field(176, c.m_iAIRegion);
      v.Field(177, c.m_iIncomeBlockedOwner);
      v.Zero(178, 2);
      end = 180;
      break;
    }
    case FACILITY_BARRACKS:
    case FACILITY_SHIPYARD:
    case FACILITY_AVIATION_FACTORY:
    case FACILITY_NUCLEAR_BASE: {
      cConstructionFacility& c = static_cast<cConstructionFacility&>(f);
      v.Field(108, c.m_iItem);
      v.Field(112, c.m_fDaysLeft);
      v.Field(116, c.m_afSpawnPoint);
      v.Field(128, c.m_aiQueue);
      end = 136;
      // Both tails start where the construction fields stop, at 136. The shipyard's docked handles
      // take 32 bytes, room for 8, and its fields end at 180; the nuclear base stops at 156 and 24
      // zero bytes follow.
      if (f.m_nType == FACILITY_SHIPYARD) {
        cShipyard& s = static_cast<cShipyard&>(f);
        v.Field(136, s.m_ahDocked);
        v.Field(168, s.m_nSeaPoint);
        v.Zero(170, 2);
        v.Field(172, s.m_anAux);
        end = 180;
      } else if (f.m_nType == FACILITY_NUCLEAR_BASE) {
        cNuclearBase& n = static_cast<cNuclearBase&>(f);
        v.Field(136, n.m_afMissileTarget);
        v.Field(148, n.m_fFlightProgress);
        v.Field(152, n.m_nMissileState);
        v.Field(153, n.m_nStrikeMark);
        v.Zero(154, 2);
        end = 156;
      }
      break;
    }
    default: break;
  }
  if (end < FACILITY_SAVE_RECORD_BYTES) v.Zero(end, FACILITY_SAVE_RECORD_BYTES - end);
}

// The two names take 32 bytes each, and the last field takes the 40 bytes from 132 to the record's
// end at 172, so no padding tail is needed.
template <class V> void VisitPlayer(V& v, cPlayer& p) {
  v.Field(0, p.m_fFunds);
  v.Field(4, p.m_fIncomeFactor);
  v.Field(8, p.m_fArmyLimitRelative);
  v.Field(12, p.m_fArmyLimitAbsolute);
  v.Field(16, p.m_fYearlyIncome);
  v.Field(20, p.m_afColour);
  v.Field(36, p.m_fFighterRangeFade);
  v.Field(40, p.m_fBomberRangeFade);
  v.Field(44, p.m_fSpare);
  v.Field(48, p.m_fDonated);
  v.Field(52, p.m_fReceived);
  v.Field(56, p.m_iPeer);
  v.Field(60, p.m_nKind);
  v.Field(61, p.m_nFlags);
  v.Zero(62, 2);
  v.Field(64, p.m_nFlagPicture);
  v.Field(68, p.m_acName);
  v.Field(100, p.m_acAdjective);
  v.Field(132, p.m_anBuilt);
}

// The documented battle fields leave 20 bytes of the record unnamed: the computer players'
// estimate takes 260 bytes and the outline corner 12. The record is laid out with the estimate
// after the flags byte at a 4-byte boundary (3 padding bytes), the naval sides after it, 3 padding
// bytes before the panel colour and the outline corner last, which fills exactly 8908 bytes.
template <class V> void VisitBattle(V& v, cBattle& b) {
  // The handles fill 8000 bytes, or 2000 entries, and the whole array is stored whatever m_nCount
  // says.
  v.Field(0, b.m_ahParticipants);
  v.Field(8000, b.m_afValueLost);
  v.Field(8256, b.m_afValueDestroyed);
  v.Field(8512, b.m_afPosition);
  v.Field(8524, b.m_nCount);
  v.Field(8528, b.m_nLastActive);
  v.Field(8532, b.m_nStartTime);
  v.Field(8536, b.m_nEffectPeriod);
  v.Field(8540, b.m_iMarkerSlot);
  v.Field(8544, b.m_fBlinkPhase);
  v.Field(8548, b.m_nFlags);
  v.Zero(8549, 3);
  // The sums for this stretch: 8552 + 4 = 8556, + 256 for the outlook = 8812, + 64 naval sides =
  // 8876, then one count byte and three of padding reach 8880.
  v.Field(8552, b.m_fAIDays);
  v.Field(8556, b.m_afAIOutlook);
  v.Field(8812, b.m_abNavalSide);
  v.Field(8876, b.m_nNavalSides);
  v.Zero(8877, 3);
  v.Field(8880, b.m_afPanelColour);
  v.Field(8896, b.m_afOutlineCorner);
}

// Memory for the Measure functions, which construct an object here only to have members to visit.
// Nothing destroys these objects and the next call builds over them, so two threads must not
// measure at once.
alignas(16) unsigned char g_abScratchUnit[UNIT_MEMORY_SLOT_BYTES];
alignas(16) unsigned char g_abScratchTask[TASK_MEMORY_SLOT_BYTES];
alignas(16) unsigned char g_abScratchFacility[FACILITY_MEMORY_SLOT_BYTES];
}  // namespace

// Follows the same field list as the codecs on a throwaway object, so the result can be compared
// with UNIT_SAVE_RECORD_BYTES. An unknown type gives 0.
u32 MeasureUnitRecord(u8 type) {
  cUnit* u = ConstructUnitOfType(g_abScratchUnit, type);
  if (!u) return 0;
  cFieldSizer s;
  VisitUnit(s, *u);
  return s.Size();
}

u32 MeasureTaskRecord(u32 type) {
  cTask* t = ConstructTaskOfType(type, g_abScratchTask);
  if (!t) return 0;
  cFieldSizer s;
  VisitTask(s, *t);
  return s.Size();
}

static cFacility* ConstructFacilityOfType(u8 type, void* m);

u32 MeasureFacilityRecord(u8 type) {
  cFacility* f = ConstructFacilityOfType(type, g_abScratchFacility);
  if (!f) return 0;
  cFieldSizer s;
  VisitFacility(s, *f);
  return s.Size();
}

u32 MeasurePlayerRecord() {
  cPlayer p{};
  cFieldSizer s;
  VisitPlayer(s, p);
  return s.Size();
}

u32 MeasureBattleRecord() {
  // Static keeps this object of close to 9 KB off the stack.
  static cBattle b;
  cFieldSizer s;
  VisitBattle(s, b);
  return s.Size();
}

void EncodeUnitRecord(const cUnit* u, u8 out[UNIT_SAVE_RECORD_BYTES]) {
  // Cleared first, so a byte that no field writes cannot carry old memory into the save.
  std::memset(out, 0, UNIT_SAVE_RECORD_BYTES);
  cFieldWriter w{out};
  // The const is dropped only because the field list is shared with the reader, which has to write
  // to the object.
  VisitUnit(w, const_cast<cUnit&>(*u));
}
void DecodeUnitRecord(cUnit* u, const u8 in[UNIT_SAVE_RECORD_BYTES]) {
  // Kept aside because reading overwrites m_nType.
  u8 type = u->m_nType;
  cFieldReader r{in};
  VisitUnit(r, *u);
  u->m_nType = type;  // the class decides the type
  // A record holds no pointers, so the links are reset here; RebuildUnitGrid later builds the grid
  // chain again.
  u->m_pMiniRender = nullptr;
  u->m_pPanelMiniRender = nullptr;
  // The world view's model-frame cache is rebuilt from the loaded position and heading, never trusted.
  u->m_nModelFrameFlags &= u8(~1u);
  u->m_pGridNext = nullptr;
  u->m_pAIOrderRecord = nullptr;
}

void EncodeTaskImage(const cTask* t, u8 out[TASK_SAVE_RECORD_BYTES]) {
  std::memset(out, 0, TASK_SAVE_RECORD_BYTES);
  cFieldWriter w{out};
  VisitTask(w, const_cast<cTask&>(*t));
}

// Works on the raw bytes, before a task is changed, and looks at values that serve as an index or
// a count. The offsets repeat those of VisitTask and have to change with them.
bool IsTaskImageAcceptable(u32 type, const u8 in[TASK_SAVE_RECORD_BYTES]) {
  if (type == TASK_BATTLE && GetU16(in + 16) >= BATTLE_COUNT) return false;
  if (type == TASK_FOLLOW_PATH) {
    u32 limit = GetRouteGraphVertexCount();
    // Vertices count only up to the end mark, and what follows it is ignored. With 500 vertices
    // loaded, 499 passes and 500 is refused. A route that fills the array needs no mark.
    for (u32 i = 0; i < ROUTE_VERTEX_CAPACITY; ++i) {
      u16 v = GetU16(in + 28 + i * 2);
      if (v == ROUTE_VERTEX_END) break;
      if (v >= limit) return false;
    }
  }
  if (type == TASK_FOLLOW_FLIGHT_PATH) {
    // Read as signed, so a stored 0xFFFFFFFF becomes -1 and is refused; 0 and 32 both pass.
    i32 n = i32(GetU32(in + 16));
    if (n < 0 || n > i32(FLIGHT_PATH_WAYPOINT_CAPACITY)) return false;
  }
  return true;
}

// Needs a constructed task. A refused image leaves it untouched, since the check precedes the
// first read. Links and children are kept when fromOutside is false, which is right only while the
// whole pool is restored at its old indices.
bool DecodeTaskImage(cTask* t, const u8 in[TASK_SAVE_RECORD_BYTES], bool fromOutside) {
  u32 type = t->m_nType;
  if (!IsTaskImageAcceptable(type, in)) return false;
  cFieldReader r{in};
  VisitTask(r, *t);
  t->m_nType = type;
  // Of the saved flags only this one survives; the others start cleared.
  t->m_nFlags &= TASK_FLAG_REPLACEABLE;
  if (fromOutside) {
    // Indices in an image from elsewhere would name unrelated tasks of this pool, and deleting the
    // new task would delete those too, through ~cTask.
    t->m_iNext = TASK_NONE;
    switch (type) {
      case TASK_PICKUP_UNIT:
      case TASK_BE_PICKED_UP:
      case TASK_DROP_OFF_UNIT:
      case TASK_ATTACK:
      case TASK_REPAIR: static_cast<cTaskCompound*>(t)->m_iChild = TASK_NONE; break;
      case TASK_BATTLE: static_cast<cTaskBattle*>(t)->m_iChild = TASK_NONE; break;
      case TASK_FOLLOW: static_cast<cTaskFollow*>(t)->m_iChild = TASK_NONE; break;
      default: break;
    }
  }
  return true;
}

void EncodeFacilityRecord(const cFacility* f, u8 out[FACILITY_SAVE_RECORD_BYTES]) {
  std::memset(out, 0, FACILITY_SAVE_RECORD_BYTES);
  cFieldWriter w{out};
  VisitFacility(w, const_cast<cFacility&>(*f));
}
void DecodeFacilityRecord(cFacility* f, const u8 in[FACILITY_SAVE_RECORD_BYTES]) {
  u8 type = f->m_nType;
  cFieldReader r{in};
  VisitFacility(r, *f);
  f->m_nType = type;
  // The name field holds 32 bytes, so a name that fills it is cut to 31 characters and still ends
  // in a zero.
  f->m_acName[31] = 0;
  f->m_pMiniRender = nullptr;
  f->m_pGridNext = nullptr;
}

void EncodePlayerRecord(const cPlayer* p, u8 out[PLAYER_SAVE_RECORD_BYTES]) {
  std::memset(out, 0, PLAYER_SAVE_RECORD_BYTES);
  cFieldWriter w{out};
  VisitPlayer(w, const_cast<cPlayer&>(*p));
}
void DecodePlayerRecord(cPlayer* p, const u8 in[PLAYER_SAVE_RECORD_BYTES]) {
  cFieldReader r{in};
  VisitPlayer(r, *p);
  p->m_acName[31] = 0;
  p->m_acAdjective[31] = 0;
}

void EncodeBattleRecord(const cBattle* b, u8 out[BATTLE_SAVE_RECORD_BYTES]) {
  std::memset(out, 0, BATTLE_SAVE_RECORD_BYTES);
  cFieldWriter w{out};
  VisitBattle(w, const_cast<cBattle&>(*b));
}
void DecodeBattleRecord(cBattle* b, const u8 in[BATTLE_SAVE_RECORD_BYTES]) {
  cFieldReader r{in};
  VisitBattle(r, *b);
  // Loops over the participants run to m_nCount, so a count outside the array is pulled back to
  // its nearer end: -5 becomes 0.
  if (b->m_nCount < 0) b->m_nCount = 0;
  if (b->m_nCount > i32(BATTLE_PARTICIPANT_CAPACITY)) b->m_nCount = i32(BATTLE_PARTICIPANT_CAPACITY);
}

// --- pool images ------------------------------------------------------------------------------

static cFacility* ConstructFacilityOfType(u8 type, void* m) {
  // Null memory, as from a full pool, gives null just as an unknown type does.
  if (!m) return nullptr;
  switch (type) {
    case FACILITY_NONE: return ::new (m) cCity(FACILITY_NONE);
    case FACILITY_CITY: return ::new (m) cCity();
    case FACILITY_AIRBASE: return ::new (m) cAirstrip();
    case FACILITY_BARRACKS: return ::new (m) cBarracks();
    case FACILITY_SHIPYARD: return ::new (m) cShipyard();
    case FACILITY_AVIATION_FACTORY: return ::new (m) cAviationFactory();
    case FACILITY_NUCLEAR_BASE: return ::new (m) cNuclearBase();
    default: return nullptr;
  }
}

namespace {
template <class Pool>
void EncodeSlotWords(const Pool& pool, u8* out, u32 n, u32 recordBytes) {
  // The trailer follows the n records: one word for each slot, then 12 bytes. In the unit image it
  // starts at 2000 * 264 = 528000, so the word of slot 3 sits at 528012.
  u8* w = out + n * recordBytes;
  for (u32 i = 0; i < n; ++i) PutU32(w + i * 4, pool.m_anSlotWords[i]);
  // The two counts are not read back: decoding derives them again through RecountFromSlotWords.
  PutU32(w + n * 4, pool.m_nLiveCount);
  PutU32(w + n * 4 + 4, u32(pool.m_iHighestIndex));
  PutU32(w + n * 4 + 8, 0);
}

// Slot words of an image: only the in-use bit and the generation mean anything; a live slot with
// generation 0 is damage.
bool ReadSlotWords(const u8* in, u32 n, u32 recordBytes, std::vector<u32>& words) {
  words.resize(n);
  // Relies on DecodePoolImage having compared the image size first, so that n words are known to
  // be there.
  const u8* w = in + n * recordBytes;
  for (u32 i = 0; i < n; ++i) {
    // The generation sits directly above the in-use bit, hence the shift by one.
    words[i] = GetU32(w + i * 4) & ((POOL_GENERATION_MASK << 1) | POOL_SLOT_IN_USE);
    if ((words[i] & POOL_SLOT_IN_USE) && SlotWordGeneration(words[i]) == 0) return false;
  }
  return true;
}

// The image of a pool: every live slot's record, then the slot words.
template <class Pool, class EncodeRecord>
void EncodePoolImage(Pool& pool, u8* out, u32 imageBytes, u32 n, u32 recordBytes, EncodeRecord encode) {
  // Free slots keep a record of zeros, so a slot's record is found from its index alone.
  std::memset(out, 0, imageBytes);
  for (u32 i = 0; i < n; ++i)
    if (auto* object = pool.GetByIndex(i32(i))) encode(object, out + i * recordBytes);
  EncodeSlotWords(pool, out, n, recordBytes);
}

// Every live record is checked before the pool is touched; then each live slot is rebuilt at its
// handle.
template <class Pool, class IsRecordAcceptable, class RebuildSlot>
bool DecodePoolImage(Pool& pool, const u8* in, u32 size, u32 imageBytes, u32 n, u32 recordBytes,
                     IsRecordAcceptable accept, RebuildSlot rebuild) {
  // Only the exact size is accepted, because everything below reads at fixed offsets.
  if (size != imageBytes) return false;
  std::vector<u32> words;
  if (!ReadSlotWords(in, n, recordBytes, words)) return false;
  for (u32 i = 0; i < n; ++i)
    if ((words[i] & 1) && !accept(in + i * recordBytes)) return false;
  // From here on the old objects are gone, so nothing below may refuse the image.
  pool.Clear();
  for (u32 i = 0; i < n; ++i)
    if (words[i] & 1) rebuild(i, MakeHandle(i, SlotWordGeneration(words[i])), in + i * recordBytes);
  // Generations of free slots are kept so that handles taken before the save stay stale.
  for (u32 i = 0; i < n; ++i)
    if (!(words[i] & 1)) pool.m_anSlotWords[i] = words[i];
  // Comes last because it counts from the slot words that the two loops above have just settled.
  pool.RecountFromSlotWords();
  return true;
}
}  // namespace

void EncodeUnitPoolImage(u8* out) {
  EncodePoolImage(g_UnitPool, out, UNIT_POOL_IMAGE_BYTES, UNIT_POOL_COUNT, UNIT_SAVE_RECORD_BYTES, EncodeUnitRecord);
}

// Units name their tasks by index, so a loaded army is whole only once the task image of the same
// save has been read too.
bool DecodeUnitPoolImage(const u8* in, u32 size) {
  return DecodePoolImage(
      g_UnitPool, in, size, UNIT_POOL_IMAGE_BYTES, UNIT_POOL_COUNT, UNIT_SAVE_RECORD_BYTES,
      [](const u8* rec) { return IsValidUnitType(rec[64]); },
      [](u32 i, PoolHandle h, const u8* rec) {
        cUnit* u = ConstructUnitOfType(g_UnitPool.AllocateAtHandle(h), rec[64]);
        DecodeUnitRecord(u, rec);
        // Reading replaced the index with the recorded one; the slot the unit really occupies
        // decides.
        u->m_nPoolIndex = u16(i);
      });
}

void EncodeTaskPoolImage(u8* out) {
  EncodePoolImage(g_TaskPool, out, TASK_POOL_IMAGE_BYTES, TASK_POOL_COUNT, TASK_SAVE_RECORD_BYTES, EncodeTaskImage);
}

// Tasks run no destructors when the pool is cleared: the armies' links are about to be restored.
bool DecodeTaskPoolImage(const u8* in, u32 size) {
  return DecodePoolImage(
      g_TaskPool, in, size, TASK_POOL_IMAGE_BYTES, TASK_POOL_COUNT, TASK_SAVE_RECORD_BYTES,
      [](const u8* rec) {
        // The type is the u32 at offset 4, as in VisitTaskBase. Numbers 1 to 12 except 11 are
        // allowed; IsTaskTypeWithClass in the task code holds the same set, so a new type has to
        // be added to both.
        const u32 type = GetU32(rec + 4);
        return !(type < 1 || type > 12 || type == 11) && IsTaskImageAcceptable(type, rec);
      },
      [](u32, PoolHandle h, const u8* rec) {
        cTask* t = ConstructTaskOfType(GetU32(rec + 4), g_TaskPool.AllocateAtHandle(h));
        // Passing false keeps links and children, which are valid again because each task returns
        // to its old index.
        DecodeTaskImage(t, rec, false);
      });
}

void EncodeFacilityPoolImage(u8* out) {
  EncodePoolImage(g_FacilityPool, out, FACILITY_POOL_IMAGE_BYTES, FACILITY_POOL_COUNT, FACILITY_SAVE_RECORD_BYTES,
                  EncodeFacilityRecord);
}

bool DecodeFacilityPoolImage(const u8* in, u32 size) {
  return DecodePoolImage(
      g_FacilityPool, in, size, FACILITY_POOL_IMAGE_BYTES, FACILITY_POOL_COUNT, FACILITY_SAVE_RECORD_BYTES,
      [](const u8* rec) { return rec[40] <= FACILITY_NUCLEAR_BASE; },
      [](u32, PoolHandle h, const u8* rec) {
        if (cFacility* f = CreateFacilityAtHandle(rec[40], h)) DecodeFacilityRecord(f, rec);
      });
}

cFacility* ConstructFacilityForPool(u8 type, void* m) { return ConstructFacilityOfType(type, m); }
