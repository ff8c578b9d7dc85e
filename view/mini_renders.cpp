#include "view/mini_renders.h"

i32 g_MiniRenderCellWidth = 120;
i32 g_MiniRenderCellHeight = 96;
u32 g_nMiniRenderCount = 0;

bool cMiniRenderSheets::OnD3D10CreateDevice(cGpuDevice*) { return true; }
void cMiniRenderSheets::OnD3D10DestroyDevice() {}

void ComputeMiniRenderViewSizes() {
  g_MiniRenderCellWidth = 120;
  g_MiniRenderCellHeight = 96;
}

void MiniRenderViewSizes_OnD3D10CreateDevice() { ComputeMiniRenderViewSizes(); }
void ResetMiniRenderPool() { g_nMiniRenderCount = 0; }

void FreeMiniRender(cMiniRender* view) {
  if (view == nullptr || !view->inUse) return;
  view->inUse = 0;
  if (g_nMiniRenderCount > 0) --g_nMiniRenderCount;
}

void ChooseMiniRendersForFrame(i32) {}
void RenderChosenMiniRenders(i32) {}

// The close-ups are not rendered yet: no view has a picture, so every tile shows its flag.
bool cMiniRender::GetSheetCells(cGpuShaderResourceView**, i32*, f32*, f32*, f32*, f32*) const { return false; }
