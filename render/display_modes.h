#pragma once
// The display modes the game offers: one entry per output and size with the best refresh rate,
// sorted from the largest to the smallest area; the start-up size; stepping through the sizes.
#include "core/types.h"
#include "platform/gpu/gpu.h"

constexpr i32 DISPLAY_MODE_CAPACITY = 64;

struct sDisplayMode {
  sGpuModeDesc m_Mode;
  u32 m_nOutput = 0;
};
extern sDisplayMode g_aDisplayModes[DISPLAY_MODE_CAPACITY];
extern i32 g_nDisplayModeCount;
extern i32 g_nDesktopWidth;
extern i32 g_nDesktopHeight;

void EnumerateDisplayModes();
void ChooseStartupResolution();
const sDisplayMode* FindDisplayMode(u32 width, u32 height, u32 output);
const sDisplayMode* FindNearestDisplayMode(i32 width, i32 height, u32 output);
void SnapToNearestDisplayMode(i32* width, i32* height);
bool StepDisplayMode(bool toLarger, i32* width, i32* height, u32 output);
void PickDefaultDisplayMode(i32* width, i32* height);
u32 GetWindowMonitorIndex();

// Where the mode lists come from (tests inject their own). outputs: number of outputs, or 0.
struct sDisplayModeSource {
  u32 (*m_pfnOutputCount)();
  u32 (*m_pfnListModes)(u32 output, sGpuModeDesc* out, u32 maxModes);
  bool (*m_pfnDesktopSize)(i32* width, i32* height);
  u32 (*m_pfnWindowMonitorIndex)();
};
void SetDisplayModeSource(const sDisplayModeSource* source);  // null: the platform's
