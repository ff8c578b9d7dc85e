#pragma once
// Little-endian field codecs of the world's records: armies, tasks, facilities, players, battles
// and the three pool images. Each record has one field list that drives writing, reading and the
// size check.
#include "core/byte_order.h"  // the world's codecs and their tests use its byte helpers
#include "core/types.h"

class cUnit;
class cTask;
class cFacility;
struct cPlayer;
struct cBattle;

constexpr u32 UNIT_SAVE_RECORD_BYTES = 264;
constexpr u32 TASK_SAVE_RECORD_BYTES = 412;
constexpr u32 FACILITY_SAVE_RECORD_BYTES = 180;
constexpr u32 PLAYER_SAVE_RECORD_BYTES = 172;
constexpr u32 BATTLE_SAVE_RECORD_BYTES = 8908;
constexpr u32 UNIT_POOL_IMAGE_BYTES = 2000 * 264 + 2000 * 4 + 12;
constexpr u32 TASK_POOL_IMAGE_BYTES = 3000 * 412 + 3000 * 4 + 12;
constexpr u32 FACILITY_POOL_IMAGE_BYTES = 600 * 180 + 600 * 4 + 12;

// Sizes that the field lists add up to (for the layout tests).
u32 MeasureUnitRecord(u8 type);
u32 MeasureTaskRecord(u32 type);
u32 MeasureFacilityRecord(u8 type);
u32 MeasurePlayerRecord();
u32 MeasureBattleRecord();

void EncodeUnitRecord(const cUnit* u, u8 out[UNIT_SAVE_RECORD_BYTES]);
void DecodeUnitRecord(cUnit* u, const u8 in[UNIT_SAVE_RECORD_BYTES]);
void EncodeTaskImage(const cTask* t, u8 out[TASK_SAVE_RECORD_BYTES]);
// Fills a built task from an image; fromOutside also clears its links and children.
bool DecodeTaskImage(cTask* t, const u8 in[TASK_SAVE_RECORD_BYTES], bool fromOutside);
// Whether an image may become a task: its battle index and route vertices must lie in range.
bool IsTaskImageAcceptable(u32 type, const u8 in[TASK_SAVE_RECORD_BYTES]);
void EncodeFacilityRecord(const cFacility* f, u8 out[FACILITY_SAVE_RECORD_BYTES]);
void DecodeFacilityRecord(cFacility* f, const u8 in[FACILITY_SAVE_RECORD_BYTES]);
void EncodePlayerRecord(const cPlayer* p, u8 out[PLAYER_SAVE_RECORD_BYTES]);
void DecodePlayerRecord(cPlayer* p, const u8 in[PLAYER_SAVE_RECORD_BYTES]);
void EncodeBattleRecord(const cBattle* b, u8 out[BATTLE_SAVE_RECORD_BYTES]);
void DecodeBattleRecord(cBattle* b, const u8 in[BATTLE_SAVE_RECORD_BYTES]);

// Pool images: slots, slot words, live count, highest index, spare. Reading rebuilds every live
// slot at its handle; a damaged image is refused and the live pool left as it was.
void EncodeUnitPoolImage(u8* out);
bool DecodeUnitPoolImage(const u8* in, u32 size);
void EncodeTaskPoolImage(u8* out);
bool DecodeTaskPoolImage(const u8* in, u32 size);
void EncodeFacilityPoolImage(u8* out);
bool DecodeFacilityPoolImage(const u8* in, u32 size);
