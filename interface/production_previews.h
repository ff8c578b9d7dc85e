#pragma once
// The production previews the player sees over facilities.
#include "core/types.h"

void UpdateProductionPreviews(i32 iThreadSlot);
void ReleaseProductionPreviewsAtLevelEnd();
void ClearProductionPreviewLinks();
