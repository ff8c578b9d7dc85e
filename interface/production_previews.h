#pragma once
// The production menu of a hovered construction facility: the previews of the armies it builds
// (close-ups of the army prototypes), the menu input and prompts, the queue's long press and the
// panel beside the facility. Main thread only.
#include "core/types.h"

class cFacility;
struct cMiniRender;

extern i32 g_nPreviewFacilityType;
extern cMiniRender* g_apProductionPreviews[10];
extern i32 g_nProductionChoice;
extern u32 g_nProductionMenuFrame;

// The zero-terminated list of army types a facility type builds.
const u32* GetProductionList(i32 facilityType);
void CreateProductionPreviews(i32 iThreadSlot, i32 facilityType);
void ReleaseProductionPreviews();
void ReleaseProductionPreviewsAtLevelEnd();
void ClearProductionPreviewLinks();
// Level start: the previews are forgotten (the close-up pool was reset with the level).
void ForgetProductionPreviews();
void UpdateProductionPreviews(i32 iThreadSlot);
void HandleProductionMenu(cFacility* facility, const u32 list[], bool* used, i32 iThreadSlot);
void HandleFacilityQueueLongPress(cFacility* facility, bool* used);
// The frame's step of the player controls for the hovered facility (menu, long press, panel).
void HandleHoveredFacilityProduction(i32 iThreadSlot, bool* used);
