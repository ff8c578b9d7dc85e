#pragma once
// The career: progress over the operations.
#include "core/types.h"

void ResetCareer();
