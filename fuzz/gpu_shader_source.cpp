// Shader sources are files beside the program: compiling one on the recording device reads its
// vertex inputs, which must cope with any text.
#include <cstddef>
#include <cstdint>

#include "platform/gpu/gpu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static cGpuDevice* s_pDevice = GpuCreateDevice(GPU_BACKEND_RECORDING);
  for (eGpuShaderStage stage : {GPU_STAGE_VERTEX, GPU_STAGE_PIXEL}) {
    cGpuShaderCode* code = nullptr;
    if (!GpuFailed(s_pDevice->CompileShader(stage, (const char*)data, size, "fuzz", &code, nullptr))) {
      cGpuVertexShader* vs = nullptr;
      if (stage == GPU_STAGE_VERTEX && !GpuFailed(s_pDevice->CreateVertexShader(code, &vs))) vs->Release();
      code->Release();
    }
  }
  return 0;
}
