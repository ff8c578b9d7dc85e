#pragma once
// The GPU side of the globe mesh tables: immutable vertex and index buffers.
#include "core/types.h"
#include "render/globe_mesh.h"

cGpuBuffer* GlobeMeshCreateVertexBuffer(const cGlobeMeshVertex* vertices, u32 count, const char* name);
cGpuBuffer* GlobeMeshCreateIndexBuffer(const u32* indices, u32 count, const char* name);
// Releases and nulls a slot (nothing when empty).
void GlobeMeshReleaseBuffer(cGpuBuffer** slot);
// Buffers alive, for tests of replacement and release.
i32 GlobeMeshLiveBufferCount();
