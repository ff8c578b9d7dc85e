#pragma once
// The device callbacks: device creation builds the buffer rings, every shader of the game, the three
// vertex input layouts and then all other device objects; the frame render resets the rings, clears
// and runs the game's render; device destruction releases it all.
#include "core/types.h"
#include "platform/gpu/gpu.h"

GpuResult OnD3D10CreateDevice(cGpuDevice* device, const sGpuSurfaceDesc* backBufferDesc, void* userContext);
GpuResult OnD3D10ResizedSwapChain(cGpuDevice* device, const sGpuSurfaceDesc* backBufferDesc, void* userContext);
void OnD3D10FrameRender(cGpuDevice* device, f64 time, f32 elapsedSeconds, void* userContext);
void OnD3D10ReleasingSwapChain(void* userContext);
void OnD3D10DestroyDevice(void* userContext);
