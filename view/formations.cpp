#include "view/formations.h"

void InitFormationTables() {}
void InitTrackPaths() {}
