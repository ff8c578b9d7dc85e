// The buffer rings: 23 constant rings and 3 vertex rings, made once per device.
#include "render/buffer_rings.h"


// The arguments are bytes per buffer and number of buffers: this ring holds 1200 buffers of 176
// bytes, 211200 bytes in all.
cConstantBufferTemplate<176, 1200> g_cbObjectRing;
// With one slot, GetNext returns the same buffer on each call.
cConstantBufferTemplate<208, 1> g_cbAtmosphere;
cConstantBufferTemplate<2304, 30> g_cbTilesBatchInstances;
cConstantBufferTemplate<2560, 30> g_cbTilesFacilityInstances;
cConstantBufferTemplate<2304, 30> g_cbTilesFlagOnlyInstances;
cConstantBufferTemplate<2304, 20> g_cbTilesShadowInstances;
cConstantBufferTemplate<2560, 20> g_cbFlagGlobeInstances;
cConstantBufferTemplate<128, 90> g_cbLines;
cConstantBufferTemplate<176, 250> g_cbCloudLayer;
cConstantBufferTemplate<64, 100> g_cbViewProjection;
cConstantBufferTemplate<48, 50> g_cbGlobeSurfacePS;
cConstantBufferTemplate<48, 200> g_cbMeshHighlight;
cConstantBufferTemplate<784, 30> g_cbTilesBatchParams;
cConstantBufferTemplate<1536, 30> g_cbQuadTileItems;
cConstantBufferTemplate<1040, 30> g_cbTilesFacilityParams;
cConstantBufferTemplate<528, 30> g_cbTilesFlagOnlyParams;
cConstantBufferTemplate<16, 4> g_cbMoon;
cConstantBufferTemplate<16, 4> g_cbBlendToColour;
cConstantBufferTemplate<16, 90> g_cbCloudOpacity;
cConstantBufferTemplate<16, 200> g_cbMeshColour;
cConstantBufferTemplate<16, 1> g_cbGammaCorrection;
cConstantBufferTemplate<16, 100> g_cbTileGlow;
cConstantBufferTemplate<16, 1> g_cbFrame;

cVertexBufferTemplate<240, 200> g_vbQuadRing;
cVertexBufferTemplate<12000, 30> g_vbMidRing;
cVertexBufferTemplate<40000, 70> g_vbLargeRing;

// One list of every constant ring, in creation order; each step applies a function to all of them.
template <class tFn>
static GpuResult ForEachConstantRing(tFn fn) {
  // A new constant ring has to be added here as well, or it gets no buffers and is not reset.
  // After a failure the remaining rings are skipped and that result is returned.
  GpuResult r = GPU_OK;
  // The parameter is auto because each pair of size and slot count makes a different class.
  auto step = [&](auto& ring) {
    if (!GpuFailed(r)) r = fn(ring);
  };
  step(g_cbObjectRing);
  step(g_cbAtmosphere);
  step(g_cbTilesBatchInstances);
  step(g_cbTilesFacilityInstances);
  step(g_cbTilesFlagOnlyInstances);
  step(g_cbTilesShadowInstances);
  step(g_cbFlagGlobeInstances);
  step(g_cbLines);
  step(g_cbCloudLayer);
  step(g_cbViewProjection);
  step(g_cbGlobeSurfacePS);
  step(g_cbMeshHighlight);
  step(g_cbTilesBatchParams);
  step(g_cbQuadTileItems);
  step(g_cbTilesFacilityParams);
  step(g_cbTilesFlagOnlyParams);
  step(g_cbMoon);
  step(g_cbBlendToColour);
  step(g_cbCloudOpacity);
  step(g_cbMeshColour);
  step(g_cbGammaCorrection);
  step(g_cbTileGlow);
  step(g_cbFrame);
  return r;
}

// Works like ForEachConstantRing, with the same stop at the first failure.
template <class tFn>
static GpuResult ForEachVertexRing(tFn fn) {
  GpuResult r = GPU_OK;
  auto step = [&](auto& ring) {
    if (!GpuFailed(r)) r = fn(ring);
  };
  step(g_vbQuadRing);
  step(g_vbMidRing);
  step(g_vbLargeRing);
  return r;
}

// A failure leaves the later rings without buffers. A repeated call fills only the gaps, because a
// ring skips slots that already hold a buffer.
GpuResult ConstantBufferPools_OnD3D10CreateDevice(cGpuDevice* device) {
  return ForEachConstantRing([device](auto& ring) { return ring.OnD3D10CreateDevice(device); });
}

GpuResult VertexBufferPools_OnD3D10CreateDevice(cGpuDevice* device) {
  return ForEachVertexRing([device](auto& ring) { return ring.OnD3D10CreateDevice(device); });
}

// The lambda returns GPU_OK for each ring, so the walk does not stop early. Released slots become
// null, which lets a later create fill them again.
void ConstantBufferPools_OnD3D10DestroyDevice() {
  ForEachConstantRing([](auto& ring) {
    ring.OnD3D10DestroyDevice();
    return GPU_OK;
  });
}

void VertexBufferPools_OnD3D10DestroyDevice() {
  ForEachVertexRing([](auto& ring) {
    ring.OnD3D10DestroyDevice();
    return GPU_OK;
  });
}

// Only rewinds each ring to slot 0; the buffers stay allocated.
void ResetConstantBufferRings() {
  ForEachConstantRing([](auto& ring) {
    ring.Reset();
    return GPU_OK;
  });
}

void ResetConstantBufferRingsForFrame() { ResetConstantBufferRings(); }

void ResetVertexBufferRings() {
  ForEachVertexRing([](auto& ring) {
    ring.Reset();
    return GPU_OK;
  });
}

#include "render/render_states.h"

// Null also covers a missing device, so test the result before writing. A discard map does not
// keep the old contents: write everything the draw will read, then call UnmapRingBuffer.
void* MapRingBuffer(cGpuBuffer* buffer) {
  if (buffer == nullptr || cRenderStates::m_pDevice == nullptr) return nullptr;
  sGpuMapped mapped;
  if (GpuFailed(cRenderStates::m_pDevice->Map(buffer, GPU_MAP_WRITE_DISCARD, &mapped))) return nullptr;
  return mapped.m_pData;
}

void UnmapRingBuffer(cGpuBuffer* buffer) {
  if (buffer != nullptr && cRenderStates::m_pDevice != nullptr) cRenderStates::m_pDevice->Unmap(buffer);
}
