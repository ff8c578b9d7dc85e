// Texture files (DDS, BMP) are outside input: the decoder must refuse anything it cannot read
// without reading past the bytes it was given.
#include <cstddef>
#include <cstdint>

#include "platform/gpu/texture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const eGpuFormat kFormats[3] = {GPU_FORMAT_R8G8B8A8_UNORM, GPU_FORMAT_R8G8B8A8_SNORM, GPU_FORMAT_R8_SNORM};
  for (eGpuFormat f : kFormats) {
    sGpuTextureLoadInfo info;
    info.m_eFormat = f;
    info.m_nMipLevels = 0;
    sGpuImage image;
    GpuDecodeTextureFile(data, size, info, &image);
  }
  return 0;
}
