#pragma once
// Loads texture files for the texture table: DDS (legacy 32-bit and DX10 headers; RGBA8 UNORM and
// SNORM, BGRA8, R8 SNORM and UNORM) and BMP (24- and 32-bit, bottom-up or top-down). Row 0 of the
// decoded image is v = 0. Missing mip levels are made by a box filter.
#include <vector>

#include "platform/gpu/gpu.h"

struct sGpuImage {
  u32 m_nWidth = 0;
  u32 m_nHeight = 0;
  eGpuFormat m_eFormat = GPU_FORMAT_UNKNOWN;  // after conversion: the requested format
  std::vector<std::vector<u8>> m_aMips;       // tightly packed rows, top first
};

struct sGpuTextureLoadInfo {
  u32 m_nMipLevels = 0;  // 0: the full chain
  eGpuFormat m_eFormat = GPU_FORMAT_R8G8B8A8_UNORM;
  u32 m_nBindFlags = GPU_BIND_SHADER_RESOURCE;
};

// Decodes a file image and converts it to the requested format and mip count. Refuses (GPU_E_FAIL)
// anything malformed, truncated or of a layout it does not read; never reads past size.
GpuResult GpuDecodeTextureFile(const u8* data, size_t size, const sGpuTextureLoadInfo& info, sGpuImage* out);
// Reads and decodes the file and creates the texture; out is null on any failure, and problem (when
// given) then names why ("missing", "is not a texture file this game reads", ...).
GpuResult GpuLoadTextureFile(cGpuDevice* device, const char* path, const sGpuTextureLoadInfo& info,
                             cGpuTexture2D** out, const char** problem = nullptr);
