// Device creation, the frame render and device destruction.
#include "game/device_callbacks.h"

#include "game/game.h"
#include "render/buffer_rings.h"
#include "render/render_states.h"
#include "render/shader_library.h"
#include "render/sky.h"

// Runs the creation steps in order and returns the first failure, skipping the steps after it.
GpuResult OnD3D10CreateDevice(cGpuDevice* device, const sGpuSurfaceDesc* backBufferDesc, void* userContext) {
  (void)backBufferDesc;
  (void)userContext;
  // Stored before anything else because code such as FlushSceneWork reaches the device through
  // this pointer, not through a parameter.
  cRenderStates::m_pDevice = device;
  GpuResult r = ConstantBufferPools_OnD3D10CreateDevice(device);
  if (!GpuFailed(r)) r = VertexBufferPools_OnD3D10CreateDevice(device);
  if (!GpuFailed(r)) r = CreateShadersAndLayouts(device);
  if (GpuFailed(r)) return r;
  // Its result is that of the render states alone, so a model that fails to load is not reported
  // here.
  return CreateAllDeviceObjects(device);
}

GpuResult OnD3D10ResizedSwapChain(cGpuDevice* device, const sGpuSurfaceDesc* backBufferDesc, void* userContext) {
  (void)device;
  (void)backBufferDesc;
  (void)userContext;
  return GPU_OK;
}

void OnD3D10ReleasingSwapChain(void* userContext) { (void)userContext; }

void OnD3D10FrameRender(cGpuDevice* device, f64 time, f32 elapsedSeconds, void* userContext) {
  (void)time;
  (void)elapsedSeconds;
  (void)userContext;
  // Both rings are reset before the frame's first GetNext or draw takes a buffer from them.
  ResetConstantBufferRingsForFrame();
  ResetVertexBufferRings();
  const f32 black[4] = {0, 0, 0, 0};
  // RenderGameFrame draws into the main screen target and fills the back buffer in its last pass,
  // so a frame that returns early below shows this black.
  device->ClearRenderTargetView(device->BackBufferRenderTargetView(), black);
  device->ClearDepthStencilView(device->BackBufferDepthStencilView(), GPU_CLEAR_DEPTH, 1.0f, 0);

  // Per-frame pixel constants: the sun direction of the last tick and the fixed 0.05.
  cGpuBuffer* frame = g_cbFrame.GetNext();
  // If mapping fails the frame still goes on, with the buffer bound but not written.
  if (f32* p = (f32*)MapRingBuffer(frame)) {
    p[0] = g_vSunDirection[0];
    p[1] = g_vSunDirection[1];
    p[2] = g_vSunDirection[2];
    p[3] = 0.05f;
    UnmapRingBuffer(frame);
  }
  device->PSSetConstantBuffers(1, 1, &frame);

  // Without the screen targets (a failed resize) there is nothing to draw into until a later resize.
  if (!cRenderStates::HasScreenTargets()) return;
  RenderGameFrame();
}

// The device objects go first, while the buffer pools and shaders that were created before them
// still exist.
void OnD3D10DestroyDevice(void* userContext) {
  (void)userContext;
  DestroyAllDeviceObjects();
  ConstantBufferPools_OnD3D10DestroyDevice();
  VertexBufferPools_OnD3D10DestroyDevice();
  ReleaseShadersAndLayouts();
}
