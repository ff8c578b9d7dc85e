#include "interface/production_previews.h"

void UpdateProductionPreviews(i32) {}
void ReleaseProductionPreviewsAtLevelEnd() {}
void ClearProductionPreviewLinks() {}
