#pragma once
// The graphics device the game draws through: objects shaped like the game needs them (states,
// buffers, textures, views, input layouts, shader pairs) over OpenGL 3.3 core with clip control, or
// over a recording backend that keeps state, buffer bytes and draws for tests.
//
// Conventions of the GL backend (the shaders follow them):
// - Depth runs 0..1 and row 0 of every target is its top row (the shell applies
//   glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE)); viewports are in pixels from the top left.
// - Vertex inputs have fixed locations by semantic: POSITION 0, NORMAL 1, TANGENT 2, TEXCOORD 3,
//   MOUNTAINMULT 4, COLOR 5, declared as `layout(location = N) in`.
// - A uniform block whose name ends in "_VS<n>" reads vertex constant slot n, one ending in "_PS<n>"
//   pixel constant slot n (std140, vec4/mat4 members only).
// - A sampler uniform whose name ends in "_VS<n>" or "_PS<n>" reads that stage's shader-resource slot
//   n, filtered by that stage's sampler slot 0. An empty slot samples (0, 0, 0, 0).
// - Main thread only.
#include <memory>
#include <vector>

#include "platform/types.h"

// Result codes of device calls (the values of the platform results the game compares against).
typedef i32 GpuResult;
constexpr GpuResult GPU_OK = 0;
constexpr GpuResult GPU_E_FAIL = (GpuResult)0x80004005u;
constexpr GpuResult GPU_E_OUTOFMEMORY = (GpuResult)0x8007000Eu;
constexpr GpuResult GPU_E_INVALIDARG = (GpuResult)0x80070057u;
inline bool GpuFailed(GpuResult r) { return r < 0; }

enum eGpuBackend : i32 {
  GPU_BACKEND_GL = 0,         // the current OpenGL 3.3 core context
  GPU_BACKEND_RECORDING = 1,  // no GL at all: records what was set and drawn
};

// Validation errors, counted per code while validation is on (debug builds, or SetValidation).
enum eGpuError : i32 {
  GPU_ERROR_NONE = 0,
  GPU_ERROR_NULL_ARGUMENT,          // a required pointer argument was null
  GPU_ERROR_BAD_DESCRIPTION,        // a creation description that cannot be built
  GPU_ERROR_UNSUPPORTED_FORMAT,     // a format this layer does not offer for that use
  GPU_ERROR_BAD_SLOT,               // a slot or count beyond the stage's slots
  GPU_ERROR_WRONG_BIND_FLAG,        // bound in a role its bind flags do not allow
  GPU_ERROR_MAP_NOT_WRITABLE,       // mapped without CPU access or with the wrong map type
  GPU_ERROR_ALREADY_MAPPED,         // mapped twice without an unmap
  GPU_ERROR_NOT_MAPPED,             // unmapped while not mapped
  GPU_ERROR_DRAW_WHILE_MAPPED,      // a bound buffer was still mapped at a draw
  GPU_ERROR_DRAW_NULL_SHADER,       // a draw with a null vertex or pixel shader produced nothing
  GPU_ERROR_DRAW_NO_INPUT_LAYOUT,   // a draw whose vertex shader has inputs but no layout is bound
  GPU_ERROR_DRAW_NO_VERTEX_BUFFER,  // a draw with a layout but no vertex buffer in slot 0
  GPU_ERROR_DRAW_NO_INDEX_BUFFER,   // an indexed draw without an index buffer
  GPU_ERROR_LAYOUT_PAST_STRIDE,     // a layout element reaches past the bound stride
  GPU_ERROR_DRAW_PAST_BUFFER,       // the vertices or indices drawn reach past their buffer
  GPU_ERROR_LAYOUT_SIGNATURE,       // a layout lacks an input of its vertex shader
  GPU_ERROR_DRAW_LAYOUT_MISMATCH,   // the bound layout lacks an input of the bound vertex shader
  GPU_ERROR_CONSTANT_BUFFER_SMALL,  // a bound constant buffer is smaller than the shader's block
  GPU_ERROR_DRAW_NO_TARGET,         // a draw with neither a render target nor a depth target
  GPU_ERROR_TARGET_SIZE_MISMATCH,   // render and depth targets of different sizes
  GPU_ERROR_SHADER_COMPILE,         // a shader source did not compile
  GPU_ERROR_PROGRAM_LINK,           // a vertex and pixel shader pair did not link
  GPU_ERROR_GL,                     // the GL reported an error
  GPU_ERROR_COUNT
};
const char* GpuErrorName(eGpuError error);

enum eGpuFormat : i32 {
  GPU_FORMAT_UNKNOWN = 0,
  GPU_FORMAT_R8G8B8A8_UNORM,
  GPU_FORMAT_R8G8B8A8_SNORM,
  GPU_FORMAT_R8_SNORM,
  GPU_FORMAT_D24_UNORM_S8_UINT,
  GPU_FORMAT_R32_FLOAT,
  GPU_FORMAT_R32G32_FLOAT,
  GPU_FORMAT_R32G32B32_FLOAT,
  GPU_FORMAT_R32G32B32A32_FLOAT,
  GPU_FORMAT_R16_UINT,
  GPU_FORMAT_R32_UINT,
  GPU_FORMAT_R16_FLOAT,  // a half float a texel (IEEE binary16 bits, as GpuFloatToHalf makes them)
};
u32 GpuFormatBytes(eGpuFormat format);  // bytes of one element or texel, 0 when unknown
// The half float nearest to f (ties to even); beyond the largest half float, infinity; NaN stays NaN.
u16 GpuFloatToHalf(f32 f);

enum eGpuUsage : i32 { GPU_USAGE_DEFAULT = 0, GPU_USAGE_IMMUTABLE, GPU_USAGE_DYNAMIC, GPU_USAGE_STAGING };

enum : u32 {
  GPU_BIND_VERTEX_BUFFER = 0x1,
  GPU_BIND_INDEX_BUFFER = 0x2,
  GPU_BIND_CONSTANT_BUFFER = 0x4,
  GPU_BIND_SHADER_RESOURCE = 0x8,
  GPU_BIND_RENDER_TARGET = 0x20,
  GPU_BIND_DEPTH_STENCIL = 0x40,
};
enum : u32 { GPU_CPU_ACCESS_WRITE = 0x10000, GPU_CPU_ACCESS_READ = 0x20000 };
enum eGpuMap : i32 { GPU_MAP_READ = 1, GPU_MAP_WRITE = 2, GPU_MAP_READ_WRITE = 3, GPU_MAP_WRITE_DISCARD = 4 };
enum : u32 { GPU_CLEAR_DEPTH = 0x1, GPU_CLEAR_STENCIL = 0x2 };

enum eGpuTopology : i32 {
  GPU_TOPOLOGY_UNDEFINED = 0,
  GPU_TOPOLOGY_LINE_LIST = 2,
  GPU_TOPOLOGY_TRIANGLE_LIST = 4,
  GPU_TOPOLOGY_TRIANGLE_STRIP = 5,
};

enum eGpuFill : i32 { GPU_FILL_WIREFRAME = 2, GPU_FILL_SOLID = 3 };
enum eGpuCull : i32 { GPU_CULL_NONE = 1, GPU_CULL_FRONT = 2, GPU_CULL_BACK = 3 };
enum eGpuComparison : i32 {
  GPU_COMPARISON_NEVER = 1,
  GPU_COMPARISON_LESS,
  GPU_COMPARISON_EQUAL,
  GPU_COMPARISON_LESS_EQUAL,
  GPU_COMPARISON_GREATER,
  GPU_COMPARISON_NOT_EQUAL,
  GPU_COMPARISON_GREATER_EQUAL,
  GPU_COMPARISON_ALWAYS,
};
enum eGpuBlend : i32 {
  GPU_BLEND_ZERO = 1,
  GPU_BLEND_ONE,
  GPU_BLEND_SRC_COLOR,
  GPU_BLEND_INV_SRC_COLOR,
  GPU_BLEND_SRC_ALPHA,
  GPU_BLEND_INV_SRC_ALPHA,
  GPU_BLEND_DEST_ALPHA,
  GPU_BLEND_INV_DEST_ALPHA,
  GPU_BLEND_DEST_COLOR,
  GPU_BLEND_INV_DEST_COLOR,
  GPU_BLEND_BLEND_FACTOR,
  GPU_BLEND_INV_BLEND_FACTOR,
};
enum eGpuBlendOp : i32 { GPU_BLEND_OP_ADD = 1, GPU_BLEND_OP_SUBTRACT, GPU_BLEND_OP_REV_SUBTRACT, GPU_BLEND_OP_MIN, GPU_BLEND_OP_MAX };
enum : u8 { GPU_COLOR_WRITE_ALL = 0xF };
enum eGpuFilter : i32 { GPU_FILTER_MIN_MAG_MIP_POINT = 0, GPU_FILTER_MIN_MAG_MIP_LINEAR = 0x15, GPU_FILTER_ANISOTROPIC = 0x55 };
enum eGpuAddress : i32 { GPU_ADDRESS_WRAP = 1, GPU_ADDRESS_MIRROR, GPU_ADDRESS_CLAMP, GPU_ADDRESS_BORDER };
enum eGpuShaderStage : i32 { GPU_STAGE_VERTEX = 0, GPU_STAGE_PIXEL = 1 };

// Slots per stage.
constexpr u32 GPU_VERTEX_BUFFER_SLOTS = 16;
constexpr u32 GPU_CONSTANT_BUFFER_SLOTS = 14;
constexpr u32 GPU_SHADER_RESOURCE_SLOTS = 16;
constexpr u32 GPU_SAMPLER_SLOTS = 16;
constexpr u32 GPU_RENDER_TARGET_SLOTS = 8;

// Vertex input semantics and their fixed attribute locations.
enum eGpuSemantic : i32 {
  GPU_SEMANTIC_POSITION = 0,
  GPU_SEMANTIC_NORMAL = 1,
  GPU_SEMANTIC_TANGENT = 2,
  GPU_SEMANTIC_TEXCOORD = 3,
  GPU_SEMANTIC_MOUNTAINMULT = 4,
  GPU_SEMANTIC_COLOR = 5,
  GPU_SEMANTIC_COUNT = 6,
};
i32 GpuSemanticLocation(const char* semanticName);  // -1 when unknown

// ---- descriptions ----

struct sGpuBufferDesc {
  u32 m_nByteWidth = 0;
  eGpuUsage m_eUsage = GPU_USAGE_DEFAULT;
  u32 m_nBindFlags = 0;
  u32 m_nCpuAccess = 0;
};

struct sGpuTexture2DDesc {
  u32 m_nWidth = 0;
  u32 m_nHeight = 0;
  u32 m_nMipLevels = 1;  // 0: the full chain
  eGpuFormat m_eFormat = GPU_FORMAT_R8G8B8A8_UNORM;
  u32 m_nSampleCount = 1;
  eGpuUsage m_eUsage = GPU_USAGE_DEFAULT;
  u32 m_nBindFlags = GPU_BIND_SHADER_RESOURCE;
  u32 m_nCpuAccess = 0;
};

struct sGpuSubresourceData {  // one mip level of initial data, rows top first
  const void* m_pData = nullptr;
  u32 m_nRowPitch = 0;
};

struct sGpuSurfaceDesc {  // the back buffer's description handed to the device callbacks
  u32 m_nWidth = 0;
  u32 m_nHeight = 0;
  eGpuFormat m_eFormat = GPU_FORMAT_R8G8B8A8_UNORM;
  u32 m_nSampleCount = 1;
  u32 m_nSampleQuality = 0;
};

struct sGpuRasterizerDesc {
  eGpuFill m_eFill = GPU_FILL_SOLID;
  eGpuCull m_eCull = GPU_CULL_BACK;
  bool m_bFrontCounterClockwise = false;
  i32 m_nDepthBias = 0;
  f32 m_fDepthBiasClamp = 0.0f;
  f32 m_fSlopeScaledDepthBias = 0.0f;
  bool m_bDepthClip = true;
  bool m_bScissor = false;
  bool m_bMultisample = false;
  bool m_bAntialiasedLines = false;
};

struct sGpuDepthStencilDesc {
  bool m_bDepthEnable = true;
  bool m_bDepthWrite = true;  // write mask all (true) or zero
  eGpuComparison m_eDepthFunc = GPU_COMPARISON_LESS;
  bool m_bStencilEnable = false;
  u8 m_nStencilReadMask = 0xFF;
  u8 m_nStencilWriteMask = 0xFF;
};

struct sGpuBlendDesc {
  bool m_bAlphaToCoverage = false;
  bool m_abBlendEnable[GPU_RENDER_TARGET_SLOTS] = {};
  eGpuBlend m_eSrcBlend = GPU_BLEND_ONE;
  eGpuBlend m_eDestBlend = GPU_BLEND_ZERO;
  eGpuBlendOp m_eBlendOp = GPU_BLEND_OP_ADD;
  eGpuBlend m_eSrcBlendAlpha = GPU_BLEND_ONE;
  eGpuBlend m_eDestBlendAlpha = GPU_BLEND_ZERO;
  eGpuBlendOp m_eBlendOpAlpha = GPU_BLEND_OP_ADD;
  u8 m_anWriteMask[GPU_RENDER_TARGET_SLOTS] = {0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF};
};

struct sGpuSamplerDesc {
  eGpuFilter m_eFilter = GPU_FILTER_MIN_MAG_MIP_LINEAR;
  eGpuAddress m_eAddressU = GPU_ADDRESS_CLAMP;
  eGpuAddress m_eAddressV = GPU_ADDRESS_CLAMP;
  eGpuAddress m_eAddressW = GPU_ADDRESS_CLAMP;
  f32 m_fMipLodBias = 0.0f;
  u32 m_nMaxAnisotropy = 1;
  eGpuComparison m_eComparison = GPU_COMPARISON_NEVER;
  f32 m_afBorderColour[4] = {0, 0, 0, 0};
  f32 m_fMinLod = 0.0f;
  f32 m_fMaxLod = 3.402823466e+38f;
};

struct sGpuInputElement {
  const char* m_pszSemantic = nullptr;
  u32 m_nSemanticIndex = 0;
  eGpuFormat m_eFormat = GPU_FORMAT_UNKNOWN;
  u32 m_nInputSlot = 0;
  u32 m_nByteOffset = 0;
};

struct sGpuViewport {
  f32 m_fTopLeftX = 0, m_fTopLeftY = 0;
  f32 m_fWidth = 0, m_fHeight = 0;
  f32 m_fMinDepth = 0, m_fMaxDepth = 1;
};

struct sGpuMapped {
  void* m_pData = nullptr;
  u32 m_nRowPitch = 0;
};

// ---- objects ----

class cGpuDevice;
struct sGpuShared;  // what objects share with their device; outlives it

enum eGpuObjectKind : i32 {
  GPU_OBJECT_BUFFER,
  GPU_OBJECT_TEXTURE2D,
  GPU_OBJECT_SHADER_RESOURCE_VIEW,
  GPU_OBJECT_RENDER_TARGET_VIEW,
  GPU_OBJECT_DEPTH_STENCIL_VIEW,
  GPU_OBJECT_RASTERIZER_STATE,
  GPU_OBJECT_DEPTH_STENCIL_STATE,
  GPU_OBJECT_BLEND_STATE,
  GPU_OBJECT_SAMPLER_STATE,
  GPU_OBJECT_INPUT_LAYOUT,
  GPU_OBJECT_VERTEX_SHADER,
  GPU_OBJECT_PIXEL_SHADER,
  GPU_OBJECT_SHADER_CODE,
};

// Reference counted as the game expects: created with one reference; Release frees at zero.
// Releasing after the device (and its GL context) is gone frees only the memory.
class cGpuObject {
 public:
  cGpuObject(const cGpuObject&) = delete;
  cGpuObject& operator=(const cGpuObject&) = delete;
  u32 AddRef() { return ++m_nRefs; }
  u32 Release();
  eGpuObjectKind Kind() const { return m_eKind; }
  const char* DebugName() const { return m_szDebugName; }
  void SetDebugName(const char* name);

 protected:
  cGpuObject(eGpuObjectKind kind, std::shared_ptr<sGpuShared> shared);
  virtual ~cGpuObject();
  friend class cGpuDevice;
  eGpuObjectKind m_eKind;
  u32 m_nRefs = 1;
  std::shared_ptr<sGpuShared> m_pShared;
  char m_szDebugName[64] = {};

 public:
  u32 m_nGlName = 0;  // the GL object (0 on the recording backend)
};

class cGpuBuffer : public cGpuObject {
 public:
  sGpuBufferDesc m_Desc;
  std::vector<u8> m_aBytes;  // CPU copy: what was last uploaded (all backends)
  bool m_bMapped = false;
  u32 m_nUploads = 0;  // unmaps and updates so far
 public:  // made only by the device
  cGpuBuffer(std::shared_ptr<sGpuShared> s) : cGpuObject(GPU_OBJECT_BUFFER, std::move(s)) {}
  ~cGpuBuffer() override;
};

class cGpuTexture2D : public cGpuObject {
 public:
  sGpuTexture2DDesc m_Desc;  // m_nMipLevels holds the real count
  std::vector<u8> m_aStaging;  // staging textures: CPU memory of mip 0
  bool m_bMapped = false;
 public:  // made only by the device
  cGpuTexture2D(std::shared_ptr<sGpuShared> s) : cGpuObject(GPU_OBJECT_TEXTURE2D, std::move(s)) {}
  ~cGpuTexture2D() override;
};

class cGpuView : public cGpuObject {  // shader-resource, render-target and depth-stencil views
 public:
  cGpuTexture2D* m_pTexture = nullptr;  // holds a reference; null for the back buffer's views
  eGpuFormat m_eFormat = GPU_FORMAT_UNKNOWN;
  u32 m_nMip = 0;
  u32 m_nWidth = 0, m_nHeight = 0;
  bool m_bBackBuffer = false;
 protected:
  cGpuView(eGpuObjectKind k, std::shared_ptr<sGpuShared> s) : cGpuObject(k, std::move(s)) {}
  ~cGpuView() override;
};
class cGpuShaderResourceView : public cGpuView {
 public:  // made only by the device
  cGpuShaderResourceView(std::shared_ptr<sGpuShared> s) : cGpuView(GPU_OBJECT_SHADER_RESOURCE_VIEW, std::move(s)) {}
};
class cGpuRenderTargetView : public cGpuView {
 public:  // made only by the device
  cGpuRenderTargetView(std::shared_ptr<sGpuShared> s) : cGpuView(GPU_OBJECT_RENDER_TARGET_VIEW, std::move(s)) {}
};
class cGpuDepthStencilView : public cGpuView {
 public:  // made only by the device
  cGpuDepthStencilView(std::shared_ptr<sGpuShared> s) : cGpuView(GPU_OBJECT_DEPTH_STENCIL_VIEW, std::move(s)) {}
};

class cGpuRasterizerState : public cGpuObject {
 public:
  sGpuRasterizerDesc m_Desc;
 public:  // made only by the device
  cGpuRasterizerState(std::shared_ptr<sGpuShared> s) : cGpuObject(GPU_OBJECT_RASTERIZER_STATE, std::move(s)) {}
};
class cGpuDepthStencilState : public cGpuObject {
 public:
  sGpuDepthStencilDesc m_Desc;
 public:  // made only by the device
  cGpuDepthStencilState(std::shared_ptr<sGpuShared> s) : cGpuObject(GPU_OBJECT_DEPTH_STENCIL_STATE, std::move(s)) {}
};
class cGpuBlendState : public cGpuObject {
 public:
  sGpuBlendDesc m_Desc;
 public:  // made only by the device
  cGpuBlendState(std::shared_ptr<sGpuShared> s) : cGpuObject(GPU_OBJECT_BLEND_STATE, std::move(s)) {}
};
class cGpuSamplerState : public cGpuObject {
 public:
  sGpuSamplerDesc m_Desc;
 public:  // made only by the device
  cGpuSamplerState(std::shared_ptr<sGpuShared> s) : cGpuObject(GPU_OBJECT_SAMPLER_STATE, std::move(s)) {}
  ~cGpuSamplerState() override;
};

struct sGpuShaderInput {  // one vertex-shader input: its location and component count
  i32 m_nLocation = -1;
  u32 m_nComponents = 0;
};

// A compiled shader: what the compile step hands back (the input signature of a vertex shader).
class cGpuShaderCode : public cGpuObject {
 public:
  eGpuShaderStage m_eStage = GPU_STAGE_VERTEX;
  std::vector<sGpuShaderInput> m_aInputs;
 public:  // made only by the device
  cGpuShaderCode(std::shared_ptr<sGpuShared> s) : cGpuObject(GPU_OBJECT_SHADER_CODE, std::move(s)) {}
  ~cGpuShaderCode() override;
};

class cGpuVertexShader : public cGpuObject {
 public:
  std::vector<sGpuShaderInput> m_aInputs;
  u32 m_nSerial = 0;  // unique per device, keys the linked programs
  cGpuShaderCode* m_pCode = nullptr;  // holds a reference: the compiled stage
 public:  // made only by the device
  cGpuVertexShader(std::shared_ptr<sGpuShared> s) : cGpuObject(GPU_OBJECT_VERTEX_SHADER, std::move(s)) {}
  ~cGpuVertexShader() override;
};
class cGpuPixelShader : public cGpuObject {
 public:
  u32 m_nSerial = 0;
  cGpuShaderCode* m_pCode = nullptr;
 public:  // made only by the device
  cGpuPixelShader(std::shared_ptr<sGpuShared> s) : cGpuObject(GPU_OBJECT_PIXEL_SHADER, std::move(s)) {}
  ~cGpuPixelShader() override;
};

struct sGpuLayoutElement {  // an input element resolved to its attribute location
  i32 m_nLocation = -1;
  u32 m_nComponents = 0;
  u32 m_nByteOffset = 0;
  u32 m_nBytes = 0;
};
class cGpuInputLayout : public cGpuObject {
 public:
  std::vector<sGpuLayoutElement> m_aElements;
 public:  // made only by the device
  cGpuInputLayout(std::shared_ptr<sGpuShared> s) : cGpuObject(GPU_OBJECT_INPUT_LAYOUT, std::move(s)) {}
};

// ---- pipeline state and recording ----

struct sGpuPipelineState {
  const cGpuVertexShader* m_pVS = nullptr;
  const cGpuPixelShader* m_pPS = nullptr;
  const cGpuInputLayout* m_pInputLayout = nullptr;
  eGpuTopology m_eTopology = GPU_TOPOLOGY_UNDEFINED;
  const cGpuBuffer* m_apVertexBuffers[GPU_VERTEX_BUFFER_SLOTS] = {};
  u32 m_anStrides[GPU_VERTEX_BUFFER_SLOTS] = {};
  u32 m_anOffsets[GPU_VERTEX_BUFFER_SLOTS] = {};
  const cGpuBuffer* m_pIndexBuffer = nullptr;
  eGpuFormat m_eIndexFormat = GPU_FORMAT_R16_UINT;
  u32 m_nIndexOffset = 0;
  const cGpuBuffer* m_apVSConstantBuffers[GPU_CONSTANT_BUFFER_SLOTS] = {};
  const cGpuBuffer* m_apPSConstantBuffers[GPU_CONSTANT_BUFFER_SLOTS] = {};
  const cGpuShaderResourceView* m_apVSResources[GPU_SHADER_RESOURCE_SLOTS] = {};
  const cGpuShaderResourceView* m_apPSResources[GPU_SHADER_RESOURCE_SLOTS] = {};
  const cGpuSamplerState* m_apVSSamplers[GPU_SAMPLER_SLOTS] = {};
  const cGpuSamplerState* m_apPSSamplers[GPU_SAMPLER_SLOTS] = {};
  const cGpuRenderTargetView* m_apRenderTargets[GPU_RENDER_TARGET_SLOTS] = {};
  const cGpuDepthStencilView* m_pDepthStencil = nullptr;
  const cGpuBlendState* m_pBlendState = nullptr;
  f32 m_afBlendFactor[4] = {0, 0, 0, 0};
  u32 m_nSampleMask = 0xFFFFFFFFu;
  const cGpuDepthStencilState* m_pDepthStencilState = nullptr;
  u32 m_nStencilRef = 0;
  const cGpuRasterizerState* m_pRasterizerState = nullptr;
  u32 m_nViewportCount = 0;
  sGpuViewport m_Viewport;
};

enum eGpuCallKind : i32 {
  GPU_CALL_DRAW,
  GPU_CALL_DRAW_INDEXED,
  GPU_CALL_CLEAR_RENDER_TARGET,
  GPU_CALL_CLEAR_DEPTH_STENCIL,
  GPU_CALL_COPY_TEXTURE_REGION
};

struct sGpuRecordedBytes {
  eGpuShaderStage m_eStage;
  u32 m_nSlot;
  std::vector<u8> m_aBytes;
};

// One recorded call of the recording backend (and of the GL backend while recording is on).
struct sGpuRecordedCall {
  eGpuCallKind m_eKind = GPU_CALL_DRAW;
  u32 m_nCount = 0;  // vertices or indices
  u32 m_nStart = 0;  // first vertex or index
  i32 m_nBaseVertex = 0;
  sGpuPipelineState m_State;
  std::vector<u8> m_aVertexBytes;              // plain draws: slot 0's bytes of the vertices drawn
  std::vector<sGpuRecordedBytes> m_aConstants;  // every bound constant buffer's bytes
  const void* m_pClearTarget = nullptr;         // clears: the view cleared
  f32 m_afClearColour[4] = {0, 0, 0, 0};
  u32 m_nClearFlags = 0;
  f32 m_fClearDepth = 0;
  u8 m_nClearStencil = 0;
  const void* m_pCopyTarget = nullptr;  // copies: the texture written, the texture read
  const void* m_pCopySource = nullptr;
  u32 m_anCopyBox[6] = {};  // target x and y, source x and y, width, height
};

// ---- the device ----

struct sGpuDeviceInternals;

class cGpuDevice {
 public:
  // Creation. Every out pointer is set (null on failure).
  GpuResult CreateBuffer(const sGpuBufferDesc& desc, const void* initialData, cGpuBuffer** out);
  GpuResult CreateTexture2D(const sGpuTexture2DDesc& desc, const sGpuSubresourceData* initialMips,
                            cGpuTexture2D** out);
  // mipLevels ~0u: all levels of the texture; format UNKNOWN: the texture's.
  GpuResult CreateShaderResourceView(cGpuTexture2D* texture, cGpuShaderResourceView** out,
                                     eGpuFormat format = GPU_FORMAT_UNKNOWN);
  GpuResult CreateRenderTargetView(cGpuTexture2D* texture, cGpuRenderTargetView** out, u32 mip = 0);
  GpuResult CreateDepthStencilView(cGpuTexture2D* texture, cGpuDepthStencilView** out, u32 mip = 0);
  GpuResult CreateRasterizerState(const sGpuRasterizerDesc& desc, cGpuRasterizerState** out);
  GpuResult CreateDepthStencilState(const sGpuDepthStencilDesc& desc, cGpuDepthStencilState** out);
  GpuResult CreateBlendState(const sGpuBlendDesc& desc, cGpuBlendState** out);
  GpuResult CreateSamplerState(const sGpuSamplerDesc& desc, cGpuSamplerState** out);
  // Compiles one GLSL 3.30 source; on failure the compiler's text goes to errorText (may be null).
  GpuResult CompileShader(eGpuShaderStage stage, const char* source, size_t length, const char* name,
                          cGpuShaderCode** out, std::vector<char>* errorText);
  GpuResult CreateVertexShader(cGpuShaderCode* code, cGpuVertexShader** out);
  GpuResult CreatePixelShader(cGpuShaderCode* code, cGpuPixelShader** out);
  // Checked against the vertex shader's inputs: each input needs an element of its semantic.
  GpuResult CreateInputLayout(const sGpuInputElement* elements, u32 count, const cGpuShaderCode* code,
                              cGpuInputLayout** out);

  // Buffers (GPU_MAP_WRITE_DISCARD on dynamic ones: the new contents never disturb earlier draws)
  // and staging textures (CPU memory).
  GpuResult Map(cGpuBuffer* buffer, eGpuMap type, sGpuMapped* out);
  void Unmap(cGpuBuffer* buffer);
  GpuResult Map(cGpuTexture2D* texture, eGpuMap type, sGpuMapped* out);
  void Unmap(cGpuTexture2D* texture);
  void UpdateBuffer(cGpuBuffer* buffer, const void* data, u32 bytes);  // default-usage buffers

  // Pipeline.
  void VSSetShader(cGpuVertexShader* shader);
  void PSSetShader(cGpuPixelShader* shader);
  void IASetInputLayout(cGpuInputLayout* layout);
  void IASetVertexBuffers(u32 startSlot, u32 count, cGpuBuffer* const* buffers, const u32* strides,
                          const u32* offsets);
  void IASetIndexBuffer(cGpuBuffer* buffer, eGpuFormat format, u32 offset);
  void IASetPrimitiveTopology(eGpuTopology topology);
  void VSSetConstantBuffers(u32 startSlot, u32 count, cGpuBuffer* const* buffers);
  void PSSetConstantBuffers(u32 startSlot, u32 count, cGpuBuffer* const* buffers);
  void VSSetShaderResources(u32 startSlot, u32 count, cGpuShaderResourceView* const* views);
  void PSSetShaderResources(u32 startSlot, u32 count, cGpuShaderResourceView* const* views);
  void VSSetSamplers(u32 startSlot, u32 count, cGpuSamplerState* const* samplers);
  void PSSetSamplers(u32 startSlot, u32 count, cGpuSamplerState* const* samplers);
  // Unbinds the targets' textures from every shader-resource slot.
  void OMSetRenderTargets(u32 count, cGpuRenderTargetView* const* targets, cGpuDepthStencilView* depth);
  void OMSetBlendState(cGpuBlendState* state, const f32 blendFactor[4], u32 sampleMask);
  void OMSetDepthStencilState(cGpuDepthStencilState* state, u32 stencilRef);
  void RSSetState(cGpuRasterizerState* state);
  void RSSetViewports(u32 count, const sGpuViewport* viewports);
  void ClearState();  // every binding null, every state the default

  // Clears ignore the pipeline's masks and states.
  void ClearRenderTargetView(cGpuRenderTargetView* target, const f32 colour[4]);
  void ClearDepthStencilView(cGpuDepthStencilView* target, u32 flags, f32 depth, u8 stencil);
  void Draw(u32 vertexCount, u32 startVertex);
  void DrawIndexed(u32 indexCount, u32 startIndex, i32 baseVertex);
  // Copies a rectangle of mip 0 of one texture into mip 0 of another of the same format, texel for
  // texel (rows top first in both), with no draw: the copy's target never becomes a render target.
  // False, with nothing copied, when either is missing or a staging texture, the two are one texture,
  // their formats differ, the rectangle leaves either, or the GL offers no image copies (the caller
  // then draws the copy).
  bool CopyTextureRegion(cGpuTexture2D* target, u32 targetX, u32 targetY, cGpuTexture2D* source, u32 sourceX,
                         u32 sourceY, u32 width, u32 height);
  // Hands the work queued so far to the driver, which starts on it while later draws are submitted.
  void Flush();

  // The back buffer (the shell's framebuffer on the GL backend; 0, the window's own, is drawn upright
  // into the window, whose row 0 is its bottom) and its views, owned by the device.
  void SetBackBuffer(u32 glFramebuffer, u32 width, u32 height);
  u32 BackBufferFramebuffer() const;
  cGpuRenderTargetView* BackBufferRenderTargetView();
  cGpuDepthStencilView* BackBufferDepthStencilView();
  u32 BackBufferWidth() const;
  u32 BackBufferHeight() const;

  // Reads RGBA8 pixels of a render target (GL backend; rows top first). False when not possible.
  bool ReadPixels(cGpuRenderTargetView* target, u32 x, u32 y, u32 width, u32 height, u8* outRgba);

  // Validation and recording.
  void SetValidation(bool on);
  bool Validation() const;
  u32 ErrorCount(eGpuError error) const;
  u32 TotalErrorCount() const;
  eGpuError LastError() const;
  void ClearErrors();
  void SetRecording(bool on);  // on from the start for the recording backend
  const std::vector<sGpuRecordedCall>& RecordedCalls() const;
  void ClearRecordedCalls();
  const sGpuPipelineState& State() const;
  eGpuBackend Backend() const;
  u32 LiveObjectCount() const;  // objects created and not yet freed

  // Internal: a freed object is unbound everywhere first.
  void OnObjectFreed(cGpuObject* object);

 private:
  friend cGpuDevice* GpuCreateDevice(eGpuBackend backend);
  friend void GpuDestroyDevice(cGpuDevice* device);
  cGpuDevice();
  ~cGpuDevice();
  std::unique_ptr<sGpuDeviceInternals> m_p;
};

// Creates the device over the current GL context (GL backend: the context must be current, GL 3.3
// core with clip control applied by the shell) or a recording device. Null on failure.
cGpuDevice* GpuCreateDevice(eGpuBackend backend);
// Frees the device's own GL objects; objects still alive become inert (their release makes no GL call).
void GpuDestroyDevice(cGpuDevice* device);

// Adapter outputs and their display modes (the platform's list; the game filters and sorts).
struct sGpuModeDesc {
  u32 m_nWidth = 0, m_nHeight = 0;
  u32 m_nRefreshNumerator = 0, m_nRefreshDenominator = 1;
  eGpuFormat m_eFormat = GPU_FORMAT_R8G8B8A8_UNORM;
  u32 m_nScanlineOrdering = 0;
  u32 m_nScaling = 0;
};
u32 GpuOutputCount();                                               // 0 when nothing can be asked
u32 GpuListOutputModes(u32 output, sGpuModeDesc* out, u32 maxModes);  // modes in the platform's order
bool GpuPrimaryDesktopSize(i32* width, i32* height);
