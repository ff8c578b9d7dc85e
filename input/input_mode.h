#pragma once
// Gamepad or mouse and keyboard: whichever device was used last picks the wording of every text and
// the prompts; a blend follows the choice over half a second.
#include <cstdio>

#include "core/types.h"

extern u32 g_nLastPadUseTime;
extern u32 g_nLastMouseUseTime;
extern u8 g_bMouseMode;
extern f32 g_fMouseModeBlend;
extern f32 g_fMouseMotionSum;

enum : u32 { INPUT_MODE_SAVE_BYTES = 17 };

void InitInputMode();
void NoteGamepadUsed();
void NoteMouseKeyboardUsed();
void UpdateInputMode();
bool SaveInputMode(FILE* pFile);
bool LoadInputMode(FILE* pFile);
