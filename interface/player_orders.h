#pragma once
// The second half of the player controls' frame: the cursor action of the selection (attack,
// capture, load, unload, ship, repair, merge; a nuclear launch with nothing selected), its prompt in
// the wording of the device in use, the long press that carries it out, the plain move and the
// second order that restores top speed, the route display, the capture after a battle, and the
// control records that nothing fills. Main thread only.
#include "core/types.h"

class cEntity;
class cUnit;
class cFacility;
struct cBattle;

constexpr u8 ORDERED_BY_PLAYER = 0x10;  // flags E: the send mark of armies the player ordered
constexpr i32 CONTROL_RECORD_COUNT = 6;
constexpr i32 CONTROL_RECORD_BYTES = 256;
constexpr i32 FRAME_PROMPT_RECORD = 8;
constexpr u32 PROMPT_CHARS = 256;  // a formatted prompt line

struct cOrderFrame {
  f32 orderPoint[3];  // the cursor, perhaps snapped onto the coast
  i32 kind;           // CURSOR_ACTION_*
  bool offered;       // a long-press action is on offer
  bool armed;         // the hovered nuclear base's missile is ready
  bool inRange;
  bool wrongSide;
  bool farFromCoast;
};

extern u8 g_bOrderAwaitingRelease;
extern i32 g_nCursorActionShown;  // the action the cursor was drawn in this frame
extern u8 g_aControlRecords[CONTROL_RECORD_COUNT][CONTROL_RECORD_BYTES];
extern i32 g_nControlRecordCurrent;
extern i32 g_nControlRecordLast;
extern u8 g_bControlRecordFlag;
// The text ids of the prompts shown this frame, in order (production menu and orders).
extern i32 g_anFramePromptIds[FRAME_PROMPT_RECORD];
extern i32 g_nFramePromptIds;

void ResetControlRecordList();
void MoveControlRecordToEnd();
void ClearFramePrompts();
// A prompt line in the interface's text colour; textId is kept for the frame's record.
void AddPromptLine(i32 textId, const char* text);

void RunPlayerOrders(i32 iThreadSlot, cOrderFrame& frame, bool* used);
void DrawCursorAndTargetRings(i32 iThreadSlot, const cOrderFrame& frame);

void SnapOrderTarget(cUnit* const selection[], i32 n, i32 domain, f32 x, f32 y, f32 z, f32 out[3]);
void MarkOrderedArmies(bool markSelection, cUnit* const list[], i32 n, cUnit* const others[], i32 m, i32 iThreadSlot);
void SendEscortsToLoadingPoint(i32 iThreadSlot, const f32 point[3]);
cEntity* FindAttackTargetAtCursor(i32 iThreadSlot, i32 owner, i32 domainMask, f32* radius, const u16 landMasses[],
                                  i32 n, const u16 landArmyMasses[], i32 m);
cUnit* FindEmptyTransportsAtCursor(i32 iThreadSlot, f32* radius, cUnit* out[64], i32* n);
cUnit* FindOwnArmiesOfTypeAtCursor(i32 iThreadSlot, i32 type, f32* radius, cUnit* out[64], i32* n);
cFacility* FindRepairShipyardAtCursor(f32* radius, i32 player);
void OrderCaptureAfterBattle(const cBattle* battle, i32 iThreadSlot);
