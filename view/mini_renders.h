#pragma once
// Close-up views of armies and facilities: the pool of views, their cameras and the atlases they
// are rendered into.
#include "core/types.h"
#include "render/cameras.h"

class cGpuDevice;
class cUnit;

constexpr u32 MINI_RENDER_CAPACITY = 450;

class cGpuShaderResourceView;

struct cMiniRender {
  cBaseCam* camera;
  i16 particleChain;
  u8 inUse;
  u32 targetCount;

  // The atlas and cells of the close-up's latest pictures: false until it has been rendered once.
  bool GetSheetCells(cGpuShaderResourceView** atlas, i32* atlasIndex, f32* u, f32* v, f32* width, f32* fade) const;
};

extern i32 g_MiniRenderCellWidth;
extern i32 g_MiniRenderCellHeight;
extern u32 g_nMiniRenderCount;

struct cMiniRenderSheets {
  static bool OnD3D10CreateDevice(cGpuDevice* device);
  static void OnD3D10DestroyDevice();
};

void ComputeMiniRenderViewSizes();
void MiniRenderViewSizes_OnD3D10CreateDevice();
void ResetMiniRenderPool();
void FreeMiniRender(cMiniRender* view);
void ChooseMiniRendersForFrame(i32 iThreadSlot);
void RenderChosenMiniRenders(i32 iThreadSlot);
