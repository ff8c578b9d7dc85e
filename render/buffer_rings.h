#pragma once
// Fixed rings of dynamic buffers through which every per-draw constant block and vertex batch goes:
// a draw takes the next buffer of its ring, maps it with discard, fills, unmaps and binds it. Every
// ring starts again at its first buffer each frame; no GPU buffer is created during play.
#include "core/debug.h"
#include "core/types.h"
#include "platform/gpu/gpu.h"

// A ring of SLOTS dynamic buffers of BYTES bytes each (the size of the structure it carries), bound
// as BIND: constant buffers or vertex blocks. A draw takes the next slot and fills it with a discard map.
template <u32 BYTES, u32 SLOTS, u32 BIND>
class cBufferRingTemplate {
 public:
  static constexpr u32 kBytes = BYTES;
  static constexpr u32 kSlots = SLOTS;
  cGpuBuffer* m_apBuffers[SLOTS] = {};
  u32 m_nNext = 0;

  GpuResult OnD3D10CreateDevice(cGpuDevice* device) {
    m_nNext = 0;
    sGpuBufferDesc desc;
    desc.m_nByteWidth = BYTES;
    desc.m_eUsage = GPU_USAGE_DYNAMIC;
    desc.m_nBindFlags = BIND;
    desc.m_nCpuAccess = GPU_CPU_ACCESS_WRITE;
    const bool constants = BIND == GPU_BIND_CONSTANT_BUFFER;
    GpuResult result = GPU_OK;
    for (u32 i = 0; i < SLOTS && !GpuFailed(result); ++i) {
      if (m_apBuffers[i] != nullptr) continue;
      result = device->CreateBuffer(desc, nullptr, &m_apBuffers[i]);
      if (!GpuFailed(result)) m_apBuffers[i]->SetDebugName(constants ? "constantbuffertemplate" : "vertexbuffertemplate");
    }
    if (constants) DebugPrint("DXConstantBuffer size:%d bytes\n", (int)(SLOTS * BYTES));
    else DebugPrint("DXVertexBuffer size:%d bytes\n", (int)BYTES);
    return result;
  }
  void OnD3D10DestroyDevice() {
    for (cGpuBuffer*& b : m_apBuffers) {
      if (b != nullptr) b->Release();
      b = nullptr;
    }
  }
  // slot = counter modulo SLOTS; counter = slot + 1.
  cGpuBuffer* GetNext() {
    const u32 slot = m_nNext % SLOTS;
    m_nNext = slot + 1;
    return m_apBuffers[slot];
  }
  void Reset() { m_nNext = 0; }
  ~cBufferRingTemplate() { OnD3D10DestroyDevice(); }
};

template <u32 BYTES, u32 SLOTS>
using cConstantBufferTemplate = cBufferRingTemplate<BYTES, SLOTS, GPU_BIND_CONSTANT_BUFFER>;
template <u32 BYTES, u32 SLOTS>
using cVertexBufferTemplate = cBufferRingTemplate<BYTES, SLOTS, GPU_BIND_VERTEX_BUFFER>;

// The 23 constant rings, in creation order.
extern cConstantBufferTemplate<176, 1200> g_cbObjectRing;
extern cConstantBufferTemplate<208, 1> g_cbAtmosphere;
extern cConstantBufferTemplate<2304, 30> g_cbTilesBatchInstances;
extern cConstantBufferTemplate<2560, 30> g_cbTilesFacilityInstances;
extern cConstantBufferTemplate<2304, 30> g_cbTilesFlagOnlyInstances;
extern cConstantBufferTemplate<2304, 20> g_cbTilesShadowInstances;
extern cConstantBufferTemplate<2560, 20> g_cbFlagGlobeInstances;  // the flag globes, 16 spheres each
extern cConstantBufferTemplate<128, 90> g_cbLines;
extern cConstantBufferTemplate<176, 250> g_cbCloudLayer;
extern cConstantBufferTemplate<64, 100> g_cbViewProjection;
extern cConstantBufferTemplate<48, 50> g_cbGlobeSurfacePS;
extern cConstantBufferTemplate<48, 200> g_cbMeshHighlight;
extern cConstantBufferTemplate<784, 30> g_cbTilesBatchParams;
extern cConstantBufferTemplate<1536, 30> g_cbQuadTileItems;
extern cConstantBufferTemplate<1040, 30> g_cbTilesFacilityParams;
extern cConstantBufferTemplate<528, 30> g_cbTilesFlagOnlyParams;
extern cConstantBufferTemplate<16, 4> g_cbMoon;
extern cConstantBufferTemplate<16, 4> g_cbBlendToColour;
extern cConstantBufferTemplate<16, 90> g_cbCloudOpacity;
extern cConstantBufferTemplate<16, 200> g_cbMeshColour;
extern cConstantBufferTemplate<16, 1> g_cbGammaCorrection;
extern cConstantBufferTemplate<16, 100> g_cbTileGlow;
extern cConstantBufferTemplate<16, 1> g_cbFrame;

// The 3 vertex rings.
extern cVertexBufferTemplate<240, 200> g_vbQuadRing;     // one quad of six 40-byte vertices
extern cVertexBufferTemplate<12000, 30> g_vbMidRing;     // 300 sprite vertices
extern cVertexBufferTemplate<40000, 70> g_vbLargeRing;   // 1000 sprite vertices

GpuResult ConstantBufferPools_OnD3D10CreateDevice(cGpuDevice* device);
GpuResult VertexBufferPools_OnD3D10CreateDevice(cGpuDevice* device);
void ConstantBufferPools_OnD3D10DestroyDevice();
void VertexBufferPools_OnD3D10DestroyDevice();
void ResetConstantBufferRings();
void ResetConstantBufferRingsForFrame();
void ResetVertexBufferRings();

// Maps a ring buffer with discard; null when the buffer is missing or the map fails.
void* MapRingBuffer(cGpuBuffer* buffer);
void UnmapRingBuffer(cGpuBuffer* buffer);
