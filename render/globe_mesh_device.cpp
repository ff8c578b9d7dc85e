// Globe mesh buffers on the device: immutable, their contents given at creation.
#include "render/globe_mesh_device_local.h"

#include "render/render_states.h"

namespace {
// Rises only after a creation succeeds and falls only when a filled slot is released, so failed
// creations leave it unchanged.
i32 s_nLiveBuffers = 0;

cGpuBuffer* CreateImmutable(const void* data, u32 bytes, u32 bind, const char* name) {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  // An empty mesh gives null rather than a zero-byte buffer, so callers see it just as they see a
  // failed creation.
  if (dev == nullptr || data == nullptr || bytes == 0) return nullptr;
  sGpuBufferDesc desc;
  desc.m_nByteWidth = bytes;
  desc.m_eUsage = GPU_USAGE_DEFAULT;
  desc.m_nBindFlags = bind;
  cGpuBuffer* buffer = nullptr;
  if (GpuFailed(dev->CreateBuffer(desc, data, &buffer)) || buffer == nullptr) return nullptr;
  if (name != nullptr) buffer->SetDebugName(name);
  ++s_nLiveBuffers;
  return buffer;
}
}  // namespace

cGpuBuffer* GlobeMeshCreateVertexBuffer(const cGlobeMeshVertex* vertices, u32 count, const char* name) {
  // The product is 32-bit: 600000 vertices make 28,800,000 bytes, well within range.
  return CreateImmutable(vertices, count * GLOBE_MESH_VERTEX_BYTES, GPU_BIND_VERTEX_BUFFER, name);
}

cGpuBuffer* GlobeMeshCreateIndexBuffer(const u32* indices, u32 count, const char* name) {
  return CreateImmutable(indices, count * 4, GPU_BIND_INDEX_BUFFER, name);
}

void GlobeMeshReleaseBuffer(cGpuBuffer** slot) {
  // The slot's own address must not be null; only its content may be.
  if (*slot == nullptr) return;
  (*slot)->Release();
  --s_nLiveBuffers;
  *slot = nullptr;
}

i32 GlobeMeshLiveBufferCount() { return s_nLiveBuffers; }
