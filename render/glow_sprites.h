#pragma once
// Soft additive halos that text and markers put behind themselves, and the flag sheet's cells.
#include "core/types.h"

enum : i32 { GLOW_SPRITE_CAPACITY = 1000 };

void AddGlowSprite(const f32 position[3], const f32 colour[4], i32 type, f32 scale);
void RenderGlowSprites();
// A frame that is not rendered drops its queued glow sprites.
void DiscardGlowSprites();
void GetFlagSheetUV(i32 index, f32* uLeft, f32* vTop, f32* uRight, f32* vBottom);
i32 GetGlowSpriteCount();
