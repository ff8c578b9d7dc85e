/*
 * Puts every operation's progress record back to its zeroed default.
 */
#include "campaign/career.h"

#include "campaign/operations.h"

void ResetCareer() {
  for (cOperationProgress& p : g_aOperationProgress) p = cOperationProgress{};
}
