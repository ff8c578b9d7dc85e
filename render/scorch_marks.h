#pragma once
// Nuclear burns painted into the world texture itself; the texture is reloaded at the next level start
// when a mark was made.
#include "core/types.h"

struct cScorchTrapezoid {
  f32 vLo, vHi;
  f32 uLoA, uHiA;  // row vLo
  f32 uLoB, uHiB;  // row vHi
};

void ComputeScorchTrapezoid(const f32 position[3], cScorchTrapezoid* out);
void StampScorchMark(const f32 position[3]);
void ReloadWorldTextureIfScorched();
