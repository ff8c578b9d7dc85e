// The adapter's outputs and their display modes, from the displays SDL knows.
#include <SDL.h>

#include "platform/gpu/gpu.h"

// The result is 0 both when SDL's video subsystem is not running and when the display query fails,
// so callers need no separate check.
u32 GpuOutputCount() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
  const int n = SDL_GetNumVideoDisplays();
  return n > 0 ? (u32)n : 0;
}

u32 GpuListOutputModes(u32 output, sGpuModeDesc* out, u32 maxModes) {
  // Without SDL video the output count is 0, so this bound refuses every index before SDL is asked
  // about modes.
  if (out == nullptr || output >= GpuOutputCount()) return 0;
  const int n = SDL_GetNumDisplayModes((int)output);
  u32 count = 0;
  for (int i = 0; i < n && count < maxModes; ++i) {
    SDL_DisplayMode m;
    // A mode that cannot be used is skipped without taking a slot, so out stays dense and count
    // equals the entries written.
    if (SDL_GetDisplayMode((int)output, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
    sGpuModeDesc& d = out[count++];
    d = sGpuModeDesc{};
    d.m_nWidth = (u32)m.w;
    d.m_nHeight = (u32)m.h;
    // SDL gives whole hertz; 0 means unknown.
    d.m_nRefreshNumerator = (u32)(m.refresh_rate > 0 ? m.refresh_rate : 0);
    d.m_nRefreshDenominator = 1;
  }
  return count;
}

bool GpuPrimaryDesktopSize(i32* width, i32* height) {
  if (GpuOutputCount() == 0) return false;
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
  *width = m.w;
  *height = m.h;
  return true;
}
