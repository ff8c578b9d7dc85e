#pragma once
// Inside the device: what objects share with it, the GL backend's caches, the log.
#include <array>
#include <map>
#include <string>

#include "platform/gpu/gpu.h"

struct sGpuShared {
  cGpuDevice* m_pDevice = nullptr;  // null once the device is gone: no GL calls after that
  bool m_bGl = false;
  u32 m_nLive = 0;
  u32 m_nNextSerial = 1;
};

// Diagnostics of the layer: to standard error when TELVARO_DEBUG is set.
void GpuLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

struct sGpuProgramBlock {
  eGpuShaderStage m_eStage;
  u32 m_nSlot;
  u32 m_nBytes;
};
struct sGpuProgramSampler {
  eGpuShaderStage m_eStage;
  u32 m_nSlot;
  u32 m_nUnit;
};
struct sGpuProgram {
  u32 m_nProgram = 0;
  bool m_bLinked = false;
  std::vector<sGpuProgramBlock> m_aBlocks;
  std::vector<sGpuProgramSampler> m_aSamplers;
};

// Framebuffer key: GL names and mips of up to 8 colour targets and the depth target.
typedef std::array<u32, 2 * GPU_RENDER_TARGET_SLOTS + 2> tGpuFramebufferKey;

struct sGpuDeviceInternals {
  eGpuBackend m_eBackend = GPU_BACKEND_RECORDING;
  std::shared_ptr<sGpuShared> m_pShared;
  sGpuPipelineState m_State;
  bool m_bValidation = false;
  bool m_bRecording = false;
  u32 m_anErrors[GPU_ERROR_COUNT] = {};
  u32 m_nTotalErrors = 0;
  eGpuError m_eLastError = GPU_ERROR_NONE;
  std::vector<sGpuRecordedCall> m_aCalls;

  // The back buffer: framebuffer 0 is the window's own, whose row 0 is its bottom row.
  u32 m_nBackBufferFramebuffer = 0;
  u32 m_nBackBufferWidth = 0, m_nBackBufferHeight = 0;
  cGpuRenderTargetView* m_pBackBufferRTV = nullptr;
  cGpuDepthStencilView* m_pBackBufferDSV = nullptr;

  // GL backend.
  bool m_bKhrDebug = false;
  u32 m_nVertexArray = 0;
  u32 m_nBlackTexture = 0;
  u32 m_nDefaultSampler = 0;
  std::map<u64, sGpuProgram> m_Programs;
  std::map<tGpuFramebufferKey, u32> m_Framebuffers;
  // What the GL currently has applied (null pointers mean "the default state applied").
  bool m_bAppliedValid = false;
  const cGpuBlendState* m_pAppliedBlend = nullptr;
  const cGpuDepthStencilState* m_pAppliedDepth = nullptr;
  bool m_bAppliedDepthTarget = false;
  const cGpuRasterizerState* m_pAppliedRaster = nullptr;
  u32 m_nAppliedFramebuffer = ~0u;
  u32 m_nAppliedProgram = ~0u;
  u32 m_nEnabledAttributes = 0;  // bit per attribute location
  bool m_bViewportValid = false;
  sGpuViewport m_AppliedViewport;
  bool m_bAppliedViewportInWindow = false;  // the applied viewport was turned for framebuffer 0
  bool m_bClipOriginLowerLeft = false;      // glClipControl's origin, lower left while drawing into framebuffer 0
  u32 m_anBoundUniformBuffers[28] = {};  // GL buffer per uniform binding point
  u32 m_anBoundTextures[32] = {};        // GL texture per unit
  u32 m_anBoundSamplers[32] = {};        // GL sampler per unit
  const cGpuInputLayout* m_pAppliedLayout = nullptr;
  u32 m_nAppliedVertexBuffer = 0, m_nAppliedStride = 0, m_nAppliedOffset = 0;
  u32 m_nAppliedIndexBuffer = 0;
};
