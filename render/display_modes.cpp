// The display-mode table, the start-up resolution and stepping through the listed sizes.
#include "render/display_modes.h"

#include <cstdlib>

#include "core/shell_state.h"
#include "platform/shell/shell.h"
#include "render/render_inputs_local.h"

// Builds one table of display sizes over all outputs and answers every size question from it.
// EnumerateDisplayModes must run first: it fills the table through the current source, sorts it
// largest first and sets the desktop size. The lookups and StepDisplayMode then scan that shared
// table for one output, and ChooseStartupResolution combines them with the saved size to set the
// back buffer. Both the order of entries and their output numbers matter to these scans.
sDisplayMode g_aDisplayModes[DISPLAY_MODE_CAPACITY];
i32 g_nDisplayModeCount = 0;
i32 g_nDesktopWidth = 0;
i32 g_nDesktopHeight = 0;

namespace {

// The window's monitor: 0 when it is the primary one or cannot be asked, else 1.
u32 PlatformWindowMonitorIndex() { return ShellWindowDisplayIndex() <= 0 ? 0u : 1u; }

const sDisplayModeSource s_PlatformSource = {GpuOutputCount, GpuListOutputModes, GpuPrimaryDesktopSize,
                                             PlatformWindowMonitorIndex};
const sDisplayModeSource* s_pSource = &s_PlatformSource;

// Widened to 64 bits before multiplying, so large sizes cannot overflow and upset the sort.
u64 Area(const sDisplayMode& m) { return (u64)m.m_Mode.m_nWidth * m.m_Mode.m_nHeight; }

// Refresh rates compared as fractions without division (a zero denominator counts as 1).
bool HigherRefresh(const sGpuModeDesc& a, const sGpuModeDesc& b) {
  // Cross-multiplying keeps close rates apart: 60/1 against 60000/1001 compares 60060 with 60000,
  // so 60/1 is higher.
  const u64 ad = a.m_nRefreshDenominator ? a.m_nRefreshDenominator : 1;
  const u64 bd = b.m_nRefreshDenominator ? b.m_nRefreshDenominator : 1;
  return (u64)a.m_nRefreshNumerator * bd > (u64)b.m_nRefreshNumerator * ad;
}

}  // namespace

// The pointer is kept, not copied, so the source must outlive its use; null restores the
// platform's. The table keeps its old entries until the next EnumerateDisplayModes.
void SetDisplayModeSource(const sDisplayModeSource* source) { s_pSource = source ? source : &s_PlatformSource; }

void EnumerateDisplayModes() {
  g_nDisplayModeCount = 0;
  const u32 outputs = s_pSource->m_pfnOutputCount();
  static sGpuModeDesc s_aList[1024];
  for (u32 output = 0; output < outputs; ++output) {
    const u32 n = s_pSource->m_pfnListModes(output, s_aList, 1024);
    for (u32 i = 0; i < n; ++i) {
      const sGpuModeDesc& mode = s_aList[i];
      if (mode.m_eFormat != GPU_FORMAT_R8G8B8A8_UNORM) continue;
      // 307200 is 640 x 480, tested as an area, so 1280 x 240 also passes.
      if ((u64)mode.m_nWidth * mode.m_nHeight < 307200u || g_nDisplayModeCount >= DISPLAY_MODE_CAPACITY) continue;
      bool merged = false;
      for (i32 k = 0; k < g_nDisplayModeCount; ++k) {
        sDisplayMode& e = g_aDisplayModes[k];
        if (e.m_nOutput == output && e.m_Mode.m_nWidth == mode.m_nWidth && e.m_Mode.m_nHeight == mode.m_nHeight) {
          // One entry stays per size and output, holding the highest refresh rate listed; on equal
          // rates the first one remains.
          if (HigherRefresh(mode, e.m_Mode)) e.m_Mode = mode;
          merged = true;
          break;
        }
      }
      if (!merged) {
        g_aDisplayModes[g_nDisplayModeCount].m_Mode = mode;
        g_aDisplayModes[g_nDisplayModeCount].m_nOutput = output;
        ++g_nDisplayModeCount;
      }
    }
  }
  i32 w = 0, h = 0;
  if (!s_pSource->m_pfnDesktopSize(&w, &h)) w = h = 0;
  g_nDesktopWidth = w;
  g_nDesktopHeight = h;
  // Largest area first; equal areas keep their order.
  for (i32 pass = 0; pass < g_nDisplayModeCount; ++pass) {
    bool swapped = false;
    for (i32 k = 0; k + 1 < g_nDisplayModeCount; ++k) {
      if (Area(g_aDisplayModes[k + 1]) > Area(g_aDisplayModes[k])) {
        const sDisplayMode t = g_aDisplayModes[k];
        g_aDisplayModes[k] = g_aDisplayModes[k + 1];
        g_aDisplayModes[k + 1] = t;
        swapped = true;
      }
    }
    if (!swapped) break;
  }
  // Needs the sorted table, as entry 0 is then the largest mode of any output. A failed query left
  // 0 x 0 and ends up here too; with an empty table the size stays as it was.
  if ((g_nDesktopWidth < 640 || g_nDesktopHeight < 480) && g_nDisplayModeCount > 0) {
    g_nDesktopWidth = (i32)g_aDisplayModes[0].m_Mode.m_nWidth;
    g_nDesktopHeight = (i32)g_aDisplayModes[0].m_Mode.m_nHeight;
  }
}

// The result points into the table, so the next enumeration may change what it refers to.
const sDisplayMode* FindDisplayMode(u32 width, u32 height, u32 output) {
  for (i32 k = 0; k < g_nDisplayModeCount; ++k) {
    const sDisplayMode& e = g_aDisplayModes[k];
    if (e.m_nOutput == output && e.m_Mode.m_nWidth == width && e.m_Mode.m_nHeight == height) return &e;
  }
  return nullptr;
}

const sDisplayMode* FindNearestDisplayMode(i32 width, i32 height, u32 output) {
  const sDisplayMode* best = nullptr;
  i64 bestDiff = 0;
  for (i32 k = 0; k < g_nDisplayModeCount; ++k) {
    const sDisplayMode& e = g_aDisplayModes[k];
    if (e.m_nOutput != output) continue;
    // Distance is the width difference plus the height difference. For 1600 x 900, 1920 x 1080
    // scores 320 + 180 = 500 and 1366 x 768 scores 234 + 132 = 366, so the smaller mode wins. On a
    // tie the earlier entry, never the smaller in area, is kept.
    const i64 diff = std::llabs((i64)e.m_Mode.m_nWidth - width) + std::llabs((i64)e.m_Mode.m_nHeight - height);
    if (best == nullptr || diff < bestDiff) {
      best = &e;
      bestDiff = diff;
    }
  }
  return best;
}

u32 GetWindowMonitorIndex() { return s_pSource->m_pfnWindowMonitorIndex(); }

void SnapToNearestDisplayMode(i32* width, i32* height) {
  const sDisplayMode* m = FindNearestDisplayMode(*width, *height, GetWindowMonitorIndex());
  if (m == nullptr) return;
  *width = (i32)m->m_Mode.m_nWidth;
  *height = (i32)m->m_Mode.m_nHeight;
}

bool StepDisplayMode(bool toLarger, i32* width, i32* height, u32 output) {
  i32 found = -1, first = -1;
  for (i32 k = 0; k < g_nDisplayModeCount; ++k) {
    const sDisplayMode& e = g_aDisplayModes[k];
    if (e.m_nOutput != output) continue;
    if (first < 0) first = k;
    if ((i32)e.m_Mode.m_nWidth == *width && (i32)e.m_Mode.m_nHeight == *height) {
      found = k;
      break;
    }
  }
  // The output has no modes, so the caller's size is left alone.
  if (first < 0) return false;
  // A size that is not listed has no neighbours to step to, so either direction lands on the
  // output's largest mode.
  if (found < 0) {
    *width = (i32)g_aDisplayModes[first].m_Mode.m_nWidth;
    *height = (i32)g_aDisplayModes[first].m_Mode.m_nHeight;
    return true;
  }
  // The table is sorted largest first; entries of other outputs are stepped over.
  const i32 step = toLarger ? -1 : 1;
  for (i32 k = found + step; k >= 0 && k < g_nDisplayModeCount; k += step) {
    const sDisplayMode& e = g_aDisplayModes[k];
    if (e.m_nOutput != output) continue;
    *width = (i32)e.m_Mode.m_nWidth;
    *height = (i32)e.m_Mode.m_nHeight;
    return true;
  }
  // Already at the largest or smallest mode of this output: no wrap-around, and the size is
  // unchanged.
  return false;
}

void PickDefaultDisplayMode(i32* width, i32* height) {
  if (g_nDisplayModeCount == 0) {
    *width = 800;
    *height = 600;
    return;
  }
  // Null here means the table has modes but none for the window's monitor, which gets 640 x 480
  // rather than the empty table's 800 x 600.
  const sDisplayMode* m = FindNearestDisplayMode(1600, 900, GetWindowMonitorIndex());
  if (m == nullptr) {
    *width = 640;
    *height = 480;
    return;
  }
  *width = (i32)m->m_Mode.m_nWidth;
  *height = (i32)m->m_Mode.m_nHeight;
}

// Full screen tries the saved size, then the desktop size, then the mode nearest 1600 x 900; the
// first two count only if listed for the window's monitor.
void ChooseStartupResolution() {
  if (!g_bFullScreen) {
    g_nBackBufferWidth = 1024;
    g_nBackBufferHeight = 768;
    return;
  }
  i32 savedWidth = 0, savedHeight = 0;
  if (render_inputs::SavedFullScreenSize(&savedWidth, &savedHeight)) {
    g_nBackBufferWidth = savedWidth;
    g_nBackBufferHeight = savedHeight;
    // The sign test comes before the casts, which would turn a negative size into a huge unsigned
    // one.
    if (savedWidth > 0 && savedHeight > 0 &&
        FindDisplayMode((u32)savedWidth, (u32)savedHeight, GetWindowMonitorIndex()) != nullptr) {
      return;
    }
  }
  g_nBackBufferWidth = g_nDesktopWidth;
  g_nBackBufferHeight = g_nDesktopHeight;
  if (g_nDesktopWidth <= 0 || g_nDesktopHeight <= 0 ||
      FindDisplayMode((u32)g_nDesktopWidth, (u32)g_nDesktopHeight, GetWindowMonitorIndex()) == nullptr) {
    PickDefaultDisplayMode(&g_nBackBufferWidth, &g_nBackBufferHeight);
  }
  // Reached only when the saved size was absent or rejected, so the replacement is stored for the
  // next start.
  render_inputs::SetSavedFullScreenSize(g_nBackBufferWidth, g_nBackBufferHeight);
}
