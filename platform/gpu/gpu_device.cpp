// The device: object creation, the pipeline state, validation and recording, and the GL backend that
// applies the state at draw time.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gpu/gpu_local.h"

// Implements a small pipeline-state graphics device over OpenGL, with a recording mode that needs
// no GL. Creation calls check a description and hand out reference-counted objects; the setters
// only store pointers in one state block, and a draw turns that block into GL calls. On the way a
// draw is recorded if asked, validated if asked, dropped if it cannot be made, and then applied
// against caches of what the GL was last given. Those caches and the stored pointers hold no
// references, so an object's last release runs through the device, which forgets it everywhere
// before it is deleted. Error counters, caches and recorded calls live in one internals struct
// that the static helpers share.
void GpuLog(const char* fmt, ...) {
  // The environment is read once, at the first call, so changing the variable later in the run has
  // no effect. Logging concerns output alone: the error counters in Report advance whether or not
  // it is on.
  static const bool s_bOn = std::getenv("TELVARO_DEBUG") != nullptr;
  if (!s_bOn) return;
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
}

// The table is indexed by the enum's value, so its order must follow eGpuError exactly; a new
// error needs its name at the same position. GPU_ERROR_COUNT sizes the array, which means a
// forgotten name at the end becomes a null pointer rather than a build error.
const char* GpuErrorName(eGpuError error) {
  static const char* const s_apszNames[GPU_ERROR_COUNT] = {
      "GPU_ERROR_NONE",
      "GPU_ERROR_NULL_ARGUMENT",
      "GPU_ERROR_BAD_DESCRIPTION",
      "GPU_ERROR_UNSUPPORTED_FORMAT",
      "GPU_ERROR_BAD_SLOT",
      "GPU_ERROR_WRONG_BIND_FLAG",
      "GPU_ERROR_MAP_NOT_WRITABLE",
      "GPU_ERROR_ALREADY_MAPPED",
      "GPU_ERROR_NOT_MAPPED",
      "GPU_ERROR_DRAW_WHILE_MAPPED",
      "GPU_ERROR_DRAW_NULL_SHADER",
      "GPU_ERROR_DRAW_NO_INPUT_LAYOUT",
      "GPU_ERROR_DRAW_NO_VERTEX_BUFFER",
      "GPU_ERROR_DRAW_NO_INDEX_BUFFER",
      "GPU_ERROR_LAYOUT_PAST_STRIDE",
      "GPU_ERROR_DRAW_PAST_BUFFER",
      "GPU_ERROR_LAYOUT_SIGNATURE",
      "GPU_ERROR_DRAW_LAYOUT_MISMATCH",
      "GPU_ERROR_CONSTANT_BUFFER_SMALL",
      "GPU_ERROR_DRAW_NO_TARGET",
      "GPU_ERROR_TARGET_SIZE_MISMATCH",
      "GPU_ERROR_SHADER_COMPILE",
      "GPU_ERROR_PROGRAM_LINK",
      "GPU_ERROR_GL",
  };
  // The range is tested before the array is indexed, so a value cast from an arbitrary integer
  // still yields a printable string.
  if (error < 0 || error >= GPU_ERROR_COUNT) return "GPU_ERROR_UNKNOWN";
  return s_apszNames[error];
}

// Bytes of one texel, vertex element or index, depending on who asks: texture pitches, input
// layouts and index ranges are all computed from it. An unlisted format gives 0, so callers either
// refuse such formats first or guard their divisions.
u32 GpuFormatBytes(eGpuFormat format) {
  switch (format) {
    case GPU_FORMAT_R8G8B8A8_UNORM:
    case GPU_FORMAT_R8G8B8A8_SNORM:
    case GPU_FORMAT_D24_UNORM_S8_UINT:
    case GPU_FORMAT_R32_FLOAT:
    case GPU_FORMAT_R32_UINT: return 4;
    case GPU_FORMAT_R8_SNORM: return 1;
    case GPU_FORMAT_R16_UINT:
    case GPU_FORMAT_R16_FLOAT: return 2;
    case GPU_FORMAT_R32G32_FLOAT: return 8;
    case GPU_FORMAT_R32G32B32_FLOAT: return 12;
    case GPU_FORMAT_R32G32B32A32_FLOAT: return 16;
    default: return 0;
  }
}

// Converts by integer work on the bit pattern, rounding to nearest with ties to even. 1.0f is
// 0x3F800000; less 0x38000000 and shifted down 13 it becomes 0x3C00, the half for 1.0. The
// magnitude tests run from large to small, and each later branch relies on the earlier ones having
// returned.
u16 GpuFloatToHalf(f32 f) {
  u32 x = 0;
  std::memcpy(&x, &f, sizeof(x));
  // The sign moves from bit 31 to bit 15 and is joined back at the end, so the rest works on the
  // magnitude alone and negative zero keeps its sign.
  const u32 sign = (x >> 16) & 0x8000u, a = x & 0x7FFFFFFFu;
  if (a > 0x7F800000u) return u16(sign | 0x7E00u);   // NaN
  if (a >= 0x477FF000u) return u16(sign | 0x7C00u);  // 65520 and up round to infinity
  u32 r = 0, rest = 0, half = 0;
  if (a >= 0x38800000u) {  // a normal half: the exponent rebased, 13 bits of the mantissa dropped
    // 0x38000000 is 112 in the exponent field, the difference between the float bias of 127 and
    // the half bias of 15.
    r = (a - 0x38000000u) >> 13;
    rest = a & 0x1FFFu;
    half = 0x1000u;
  } else if (a > 0x33000000u) {  // a subnormal half: units of 2^-24
    // The implicit leading one is made explicit, then shifted into place. For 2^-15 the exponent
    // field is 112, so shift is 14 and 0x800000 >> 14 gives 0x200, which is 512 units of 2^-24. In
    // this branch shift runs from 14 to 24, so neither shift by it is out of range.
    const u32 shift = 126u - (a >> 23), m = (a & 0x7FFFFFu) | 0x800000u;
    r = m >> shift;
    rest = m & ((1u << shift) - 1u);
    half = 1u << (shift - 1u);
  } else {
    return u16(sign);  // 2^-25 and below round to zero
  }
  // A tie goes to the even neighbour: 0x3F801000 lies halfway above 0x3C00 and stays there, while
  // 0x3F803000 lies halfway above 0x3C01 and becomes 0x3C02. A carry out of the mantissa runs into
  // the exponent, which is the correct next value, so 0x3BFF rounds up to 0x3C00 with no special
  // case.
  if (rest > half || (rest == half && (r & 1u) != 0)) ++r;
  return u16(sign | r);
}

// The index in the table is the attribute location itself, so vertex shaders must declare matching
// numbers: POSITION at 0, TEXCOORD at 3, COLOR at 5. Reordering the names would silently feed
// shaders the wrong data. The comparison ignores case, and -1 means null or unknown.
i32 GpuSemanticLocation(const char* name) {
  static const char* const s_apszSemantics[GPU_SEMANTIC_COUNT] = {"POSITION", "NORMAL", "TANGENT",
                                                                  "TEXCOORD", "MOUNTAINMULT", "COLOR"};
  if (name == nullptr) return -1;
  for (i32 i = 0; i < GPU_SEMANTIC_COUNT; ++i) {
    if (strcasecmp(name, s_apszSemantics[i]) == 0) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Objects

cGpuObject::cGpuObject(eGpuObjectKind kind, std::shared_ptr<sGpuShared> shared)
    : m_eKind(kind), m_pShared(std::move(shared)) {
  // Counted through the member, because the parameter has just been moved from and is empty. The
  // shared block is owned jointly by the objects, so it outlives the device when objects do, and
  // the destructor can still count down.
  ++m_pShared->m_nLive;
}

cGpuObject::~cGpuObject() { --m_pShared->m_nLive; }

// Drops one reference and returns how many remain. The last one notifies the device before the
// delete, since OnObjectFreed still needs the object's kind, GL name and serial. Once the device
// is destroyed, m_pDevice is null and the object is simply deleted.
u32 cGpuObject::Release() {
  if (m_nRefs == 0) return 0;
  // The count is copied out because the member no longer exists by the time of the return when the
  // object has been deleted.
  const u32 left = --m_nRefs;
  if (left == 0) {
    if (m_pShared->m_pDevice != nullptr) m_pShared->m_pDevice->OnObjectFreed(this);
    delete this;
  }
  return left;
}

// Tells whether GL calls may be made for an object. It is false on the recording backend and also
// after GpuDestroyDevice, so a late destructor makes no GL call.
static bool GlAlive(const std::shared_ptr<sGpuShared>& shared) {
  return shared->m_pDevice != nullptr && shared->m_bGl;
}

static void GlLabel(const std::shared_ptr<sGpuShared>& shared, GLenum kind, u32 name, const char* label);

// Keeps the name in a fixed array, cut to fit, with null stored as an empty string. The name is
// passed on to the GL only for kinds that have a GL object, so creation code must set m_nGlName
// before naming the object if the label is to arrive there.
void cGpuObject::SetDebugName(const char* name) {
  std::snprintf(m_szDebugName, sizeof(m_szDebugName), "%s", name ? name : "");
  if (m_nGlName == 0 || !GlAlive(m_pShared)) return;
  GLenum kind = 0;
  switch (m_eKind) {
    case GPU_OBJECT_BUFFER: kind = GL_BUFFER; break;
    case GPU_OBJECT_TEXTURE2D: kind = GL_TEXTURE; break;
    case GPU_OBJECT_SAMPLER_STATE: kind = GL_SAMPLER; break;
    case GPU_OBJECT_SHADER_CODE: kind = GL_SHADER; break;
    default: return;
  }
  GlLabel(m_pShared, kind, m_nGlName, m_szDebugName);
}

cGpuBuffer::~cGpuBuffer() {
  if (m_nGlName != 0 && GlAlive(m_pShared)) glDeleteBuffers(1, &m_nGlName);
}
cGpuTexture2D::~cGpuTexture2D() {
  if (m_nGlName != 0 && GlAlive(m_pShared)) glDeleteTextures(1, &m_nGlName);
}
// Gives back the reference MakeView took. If it was the last one, the texture goes through its own
// Release, and so through its own OnObjectFreed, while the view is being destroyed; the view
// itself has been unbound by then. Back-buffer views have no texture.
cGpuView::~cGpuView() {
  if (m_pTexture != nullptr) m_pTexture->Release();
}
cGpuSamplerState::~cGpuSamplerState() {
  if (m_nGlName != 0 && GlAlive(m_pShared)) glDeleteSamplers(1, &m_nGlName);
}
cGpuShaderCode::~cGpuShaderCode() {
  if (m_nGlName != 0 && GlAlive(m_pShared)) glDeleteShader(m_nGlName);
}
// A vertex shader shares its compiled code object and owns one reference to it, so the caller may
// release the code right after creating the shader. The pixel shader does the same.
cGpuVertexShader::~cGpuVertexShader() {
  if (m_pCode != nullptr) m_pCode->Release();
}
cGpuPixelShader::~cGpuPixelShader() {
  if (m_pCode != nullptr) m_pCode->Release();
}

// ---------------------------------------------------------------------------------------------
// GL helpers

static void GlLabel(const std::shared_ptr<sGpuShared>& shared, GLenum kind, u32 name, const char* label) {
  if (!GlAlive(shared) || name == 0) return;
  cGpuDevice* device = shared->m_pDevice;
  (void)device;
  // Support for labels is looked up once per process and remembered, since a label may be set for
  // each object created. Object labels are core in GL 4.3 and otherwise come with GL_KHR_debug;
  // without either the call does nothing.
  static bool s_bChecked = false, s_bHave = false;
  if (!s_bChecked) {
    s_bChecked = true;
    s_bHave = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug");
  }
  // A length of -1 tells the GL that the label ends at its terminating zero.
  if (s_bHave) glObjectLabel(kind, name, -1, label);
}

// The three arguments glTexImage2D needs for one format: how the GL stores it, and the channel
// order and type of the data handed in.
struct sGlFormat {
  GLint m_nInternal;
  GLenum m_eFormat;
  GLenum m_eType;
};
// Defines which formats can be textures at all: CreateTexture2D refuses whatever this returns
// false for, on either backend. The index format R16_UINT and the multi-channel float vertex
// formats are not listed. On false, *out is left untouched.
static bool GlTextureFormat(eGpuFormat f, sGlFormat* out) {
  switch (f) {
    case GPU_FORMAT_R8G8B8A8_UNORM: *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}; return true;
    case GPU_FORMAT_R8G8B8A8_SNORM: *out = {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE}; return true;
    case GPU_FORMAT_R8_SNORM: *out = {GL_R8_SNORM, GL_RED, GL_BYTE}; return true;
    case GPU_FORMAT_D24_UNORM_S8_UINT:
      *out = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
      return true;
    case GPU_FORMAT_R32_FLOAT: *out = {GL_R32F, GL_RED, GL_FLOAT}; return true;
    case GPU_FORMAT_R16_FLOAT: *out = {GL_R16F, GL_RED, GL_HALF_FLOAT}; return true;
    default: return false;
  }
}

// A value outside the listed ones is taken as "always pass", so an uninitialised or unknown
// comparison draws rather than hides.
static GLenum GlComparison(eGpuComparison c) {
  switch (c) {
    case GPU_COMPARISON_NEVER: return GL_NEVER;
    case GPU_COMPARISON_LESS: return GL_LESS;
    case GPU_COMPARISON_EQUAL: return GL_EQUAL;
    case GPU_COMPARISON_LESS_EQUAL: return GL_LEQUAL;
    case GPU_COMPARISON_GREATER: return GL_GREATER;
    case GPU_COMPARISON_NOT_EQUAL: return GL_NOTEQUAL;
    case GPU_COMPARISON_GREATER_EQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// The blend-factor entries map to the GL's constant colour, which ApplyBlend sets through
// glBlendColor at each draw. Unknown values fall back to GL_ONE.
static GLenum GlBlend(eGpuBlend b) {
  switch (b) {
    case GPU_BLEND_ZERO: return GL_ZERO;
    case GPU_BLEND_ONE: return GL_ONE;
    case GPU_BLEND_SRC_COLOR: return GL_SRC_COLOR;
    case GPU_BLEND_INV_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case GPU_BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    case GPU_BLEND_INV_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case GPU_BLEND_DEST_ALPHA: return GL_DST_ALPHA;
    case GPU_BLEND_INV_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case GPU_BLEND_DEST_COLOR: return GL_DST_COLOR;
    case GPU_BLEND_INV_DEST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    case GPU_BLEND_BLEND_FACTOR: return GL_CONSTANT_COLOR;
    case GPU_BLEND_INV_BLEND_FACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

static GLenum GlBlendOp(eGpuBlendOp op) {
  switch (op) {
    case GPU_BLEND_OP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case GPU_BLEND_OP_REV_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case GPU_BLEND_OP_MIN: return GL_MIN;
    case GPU_BLEND_OP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// Border addressing takes its colour from the sampler's border colour, set in CreateSamplerState.
// Values not listed clamp to the edge.
static GLenum GlAddress(eGpuAddress a) {
  switch (a) {
    case GPU_ADDRESS_WRAP: return GL_REPEAT;
    case GPU_ADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case GPU_ADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_CLAMP_TO_EDGE;
  }
}

// An undefined topology would come out as triangles here, but DrawAllowed has already dropped such
// a draw.
static GLenum GlTopology(eGpuTopology t) {
  switch (t) {
    case GPU_TOPOLOGY_LINE_LIST: return GL_LINES;
    case GPU_TOPOLOGY_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLES;
  }
}

// Length of the full mip chain, halving the larger side with rounding down until it is 1. 300 by
// 200 goes 300, 150, 75, 37, 18, 9, 4, 2, 1 and so has 9 levels. A size of 0 yields 1, and
// CreateTexture2D rejects the zero size separately.
static u32 MipCount(u32 w, u32 h) {
  u32 n = 1;
  u32 m = std::max(w, h);
  while (m > 1) {
    m >>= 1;
    ++n;
  }
  return n;
}

// The stage and slot a GLSL block or sampler name ends with ("..._VS3", "..._PS0").
static bool ParseSlotSuffix(const char* name, eGpuShaderStage* stage, u32* slot) {
  // The last underscore counts, so earlier ones in the name do no harm: "Per_Frame_VS3" gives the
  // vertex stage and slot 3.
  const char* us = std::strrchr(name, '_');
  if (us == nullptr) return false;
  const char* p = us + 1;
  // The tests run left to right and stop at the first mismatch, so a name that ends early, such as
  // "Light_VS", is refused at its terminating zero without reading beyond it. At least one digit
  // is required.
  if ((p[0] != 'V' && p[0] != 'P') || p[1] != 'S' || p[2] < '0' || p[2] > '9') return false;
  *stage = p[0] == 'V' ? GPU_STAGE_VERTEX : GPU_STAGE_PIXEL;
  u32 v = 0;
  // Reads the whole decimal number, so "_PS12" is slot 12, and anything but digits before the end
  // or a bracket refuses the name. The number itself is not limited here; GlProgram compares it
  // with the slot counts.
  for (const char* q = p + 2; *q; ++q) {
    if (*q == '[') break;  // an array's first element
    if (*q < '0' || *q > '9') return false;
    v = v * 10 + (u32)(*q - '0');
  }
  *slot = v;
  return true;
}

// The vertex inputs a GLSL source declares: `layout(location = N) in <type> <name>;`.
static void ParseVertexInputs(const char* src, size_t len, std::vector<sGpuShaderInput>* out) {
  // A plain text scan rather than a query to the GL, so the inputs are known on the recording
  // backend too. For `layout(location = 2) in vec3 n;` it adds location 2 with 3 components.
  // CreateInputLayout and ValidateDraw compare the locations with the layout's.
  std::string s(src, len);
  size_t pos = 0;
  auto skipSpace = [&](size_t p) {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r')) ++p;
    return p;
  };
  while ((pos = s.find("layout", pos)) != std::string::npos) {
    size_t p = skipSpace(pos + 6);
    // The position moves past the word before any of the tests, so each `continue` below resumes
    // behind it and the loop cannot find the same match again.
    pos += 6;
    if (p >= s.size() || s[p] != '(') continue;
    size_t close = s.find(')', p);
    if (close == std::string::npos) break;
    std::string inside = s.substr(p + 1, close - p - 1);
    size_t loc = inside.find("location");
    // Layout qualifiers without a location, such as std140 on a uniform block, are passed over
    // here.
    if (loc == std::string::npos) continue;
    size_t eq = inside.find('=', loc);
    if (eq == std::string::npos) continue;
    i32 location = std::atoi(inside.c_str() + eq + 1);
    p = skipSpace(close + 1);
    // Only a declaration with `in` directly after the qualifier counts, followed by a space or
    // tab; outputs and uniforms end here.
    if (s.compare(p, 3, "in ") != 0 && s.compare(p, 3, "in\t") != 0) continue;
    p = skipSpace(p + 2);
    size_t typeEnd = p;
    while (typeEnd < s.size() && (isalnum((unsigned char)s[typeEnd]) || s[typeEnd] == '_')) ++typeEnd;
    std::string type = s.substr(p, typeEnd - p);
    u32 comps = 0;
    if (type == "float" || type == "int" || type == "uint") comps = 1;
    else if (type == "vec2" || type == "ivec2") comps = 2;
    else if (type == "vec3" || type == "ivec3") comps = 3;
    else if (type == "vec4" || type == "ivec4") comps = 4;
    // Types other than the scalars and vectors above, matrices for instance, are left out of the
    // list, so no layout is required to feed them.
    if (comps == 0) continue;
    out->push_back({location, comps});
  }
}

// ---------------------------------------------------------------------------------------------
// Device creation

cGpuDevice::cGpuDevice() : m_p(std::make_unique<sGpuDeviceInternals>()) {}
// Defined here, where sGpuDeviceInternals is a complete type, as the unique_ptr's deleter needs.
// It frees no GL objects: GpuDestroyDevice does that first and then deletes the device.
cGpuDevice::~cGpuDevice() = default;

// For the GL backend a context must already be current on the calling thread, because the version
// query, the setup and the later calls all go to it. Returns null when the context lacks what the
// device relies on; the recording backend has no such conditions and makes no GL call.
cGpuDevice* GpuCreateDevice(eGpuBackend backend) {
  if (backend == GPU_BACKEND_GL) {
    if (epoxy_gl_version() < 33) {
      GpuLog("gpu: no OpenGL 3.3 context is current\n");
      return nullptr;
    }
    // Clip control is core from GL 4.5 and an extension before that. Without it, neither the 0 to
    // 1 depth range nor the flipped origin that GlDraw switches could be had.
    if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) {
      GpuLog("gpu: GL_ARB_clip_control is missing\n");
      return nullptr;
    }
  }
  cGpuDevice* d = new cGpuDevice;
  sGpuDeviceInternals& p = *d->m_p;
  p.m_eBackend = backend;
  p.m_pShared = std::make_shared<sGpuShared>();
  // The shared block points back at the device so that objects can reach it in Release.
  // GpuDestroyDevice sets the pointer to null again.
  p.m_pShared->m_pDevice = d;
  p.m_pShared->m_bGl = backend == GPU_BACKEND_GL;
  p.m_bRecording = backend == GPU_BACKEND_RECORDING;
#ifdef TELVARO_DEBUG_CHECKS
  p.m_bValidation = true;
#endif
  // The back-buffer views are ordinary counted objects without a texture, marked by m_bBackBuffer.
  // Code that meets one must take its size and framebuffer from the device. The device holds a
  // reference to each until it is destroyed, and LiveObjectCount subtracts these two.
  p.m_pBackBufferRTV = new cGpuRenderTargetView(p.m_pShared);
  p.m_pBackBufferRTV->m_bBackBuffer = true;
  p.m_pBackBufferRTV->m_eFormat = GPU_FORMAT_R8G8B8A8_UNORM;
  p.m_pBackBufferRTV->SetDebugName("back buffer");
  p.m_pBackBufferDSV = new cGpuDepthStencilView(p.m_pShared);
  p.m_pBackBufferDSV->m_bBackBuffer = true;
  p.m_pBackBufferDSV->m_eFormat = GPU_FORMAT_D24_UNORM_S8_UINT;
  p.m_pBackBufferDSV->SetDebugName("back buffer depth");

  if (backend == GPU_BACKEND_GL) {
    // Errors left over from before the device existed are drained, so that the first CheckGl does
    // not report them as its own.
    while (glGetError() != GL_NO_ERROR) {
    }
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    p.m_bKhrDebug = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug");
    // One vertex array object is made and stays bound for the device's life; the attribute
    // pointers, their enabled flags and the index-buffer binding are kept in it. That is why
    // GlDraw can cache all three as single values.
    glGenVertexArrays(1, &p.m_nVertexArray);
    glBindVertexArray(p.m_nVertexArray);
    // An empty shader-resource slot samples transparent black.
    const u8 black[4] = {0, 0, 0, 0};
    glGenTextures(1, &p.m_nBlackTexture);
    glBindTexture(GL_TEXTURE_2D, p.m_nBlackTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    // With only level 0 present, the maximum level must be 0 as well. Otherwise the texture would
    // be incomplete under a sampler that filters between mips.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // A null sampler filters as the default sampler state: linear, clamped.
    glGenSamplers(1, &p.m_nDefaultSampler);
    glSamplerParameteri(p.m_nDefaultSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(p.m_nDefaultSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(p.m_nDefaultSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(p.m_nDefaultSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(p.m_nDefaultSampler, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glFrontFace(GL_CW);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LESS);
    GLint fb = 0;
    // Whatever framebuffer is bound at creation serves as the back buffer until SetBackBuffer
    // names another.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fb);
    p.m_nBackBufferFramebuffer = (u32)fb;
    // Nothing is known to be bound yet.
    for (u32& b : p.m_anBoundUniformBuffers) b = ~0u;
    for (u32& t : p.m_anBoundTextures) t = ~0u;
    for (u32& t : p.m_anBoundSamplers) t = ~0u;
    p.m_nAppliedVertexBuffer = ~0u;
    p.m_nAppliedIndexBuffer = ~0u;
  }
  d->ClearState();
  return d;
}

void GpuDestroyDevice(cGpuDevice* device) {
  if (device == nullptr) return;
  sGpuDeviceInternals& p = *device->m_p;
  // Bindings are dropped first, so the state block no longer points at objects whose owners may
  // release them after the device is gone.
  device->ClearState();
  if (p.m_eBackend == GPU_BACKEND_GL) {
    // Programs and framebuffers belong to the device's caches, not to any counted object, so they
    // are deleted here. A program whose link failed still has a GL name and is covered as well.
    for (auto& kv : p.m_Programs) {
      if (kv.second.m_nProgram) glDeleteProgram(kv.second.m_nProgram);
    }
    for (auto& kv : p.m_Framebuffers) glDeleteFramebuffers(1, &kv.second);
    glDeleteTextures(1, &p.m_nBlackTexture);
    glDeleteSamplers(1, &p.m_nDefaultSampler);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &p.m_nVertexArray);
  }
  p.m_Programs.clear();
  p.m_Framebuffers.clear();
  // These releases must come while m_pDevice is still set and the internals exist, since each last
  // release calls back into OnObjectFreed.
  p.m_pBackBufferRTV->Release();
  p.m_pBackBufferDSV->Release();
  p.m_pShared->m_pDevice = nullptr;  // objects still alive become inert
  delete device;
}

eGpuBackend cGpuDevice::Backend() const { return m_p->m_eBackend; }
u32 cGpuDevice::LiveObjectCount() const { return m_p->m_pShared->m_nLive - 2; }  // less the back buffer's views

// ---------------------------------------------------------------------------------------------
// Validation

static void Report(sGpuDeviceInternals& p, eGpuError e, const char* what) {
  ++p.m_anErrors[e];
  ++p.m_nTotalErrors;
  p.m_eLastError = e;
  GpuLog("gpu: %s: %s\n", GpuErrorName(e), what);
}

// Validation adds checks and the GL error polling of CheckGl. Errors in the arguments of creation
// and mapping calls are reported regardless of it.
void cGpuDevice::SetValidation(bool on) { m_p->m_bValidation = on; }
bool cGpuDevice::Validation() const { return m_p->m_bValidation; }
u32 cGpuDevice::ErrorCount(eGpuError e) const { return (e >= 0 && e < GPU_ERROR_COUNT) ? m_p->m_anErrors[e] : 0; }
u32 cGpuDevice::TotalErrorCount() const { return m_p->m_nTotalErrors; }
eGpuError cGpuDevice::LastError() const { return m_p->m_eLastError; }
// Resets the counters and the last error together, so a caller can clear, run some calls and then
// read only the errors from those.
void cGpuDevice::ClearErrors() {
  std::memset(m_p->m_anErrors, 0, sizeof(m_p->m_anErrors));
  m_p->m_nTotalErrors = 0;
  m_p->m_eLastError = GPU_ERROR_NONE;
}
void cGpuDevice::SetRecording(bool on) { m_p->m_bRecording = on; }
// A reference to the live list, not a copy: further recorded calls append to it and may move its
// elements, and ClearRecordedCalls empties it.
const std::vector<sGpuRecordedCall>& cGpuDevice::RecordedCalls() const { return m_p->m_aCalls; }
void cGpuDevice::ClearRecordedCalls() { m_p->m_aCalls.clear(); }
const sGpuPipelineState& cGpuDevice::State() const { return m_p->m_State; }

static void CheckGl(sGpuDeviceInternals& p, const char* what) {
  // Polling happens only under validation, as glGetError can make the driver wait for its own
  // queue. Errors that occur with validation off stay pending in the GL.
  if (p.m_eBackend != GPU_BACKEND_GL || !p.m_bValidation) return;
  GLenum e;
  // A loop, because the GL may hold more than one error flag and each call returns and clears one.
  while ((e = glGetError()) != GL_NO_ERROR) {
    char text[128];
    std::snprintf(text, sizeof(text), "%s (GL error 0x%x)", what, e);
    Report(p, GPU_ERROR_GL, text);
  }
}

// ---------------------------------------------------------------------------------------------
// Creation

GpuResult cGpuDevice::CreateBuffer(const sGpuBufferDesc& desc, const void* initialData, cGpuBuffer** out) {
  sGpuDeviceInternals& p = *m_p;
  if (out == nullptr) {
    Report(p, GPU_ERROR_NULL_ARGUMENT, "CreateBuffer without an out pointer");
    return GPU_E_INVALIDARG;
  }
  *out = nullptr;
  // Faults are gathered in one flag, so a description with several of them is reported once.
  bool bad = desc.m_nByteWidth == 0 || desc.m_nBindFlags == 0;
  if ((desc.m_nBindFlags & GPU_BIND_CONSTANT_BUFFER) &&
      (desc.m_nBindFlags != GPU_BIND_CONSTANT_BUFFER || desc.m_nByteWidth % 16 != 0)) {
    bad = true;  // constant buffers are whole vec4s and bound only as constants
  }
  // An immutable buffer can neither be mapped nor updated later, so without initial data it could
  // never get any contents.
  if (desc.m_eUsage == GPU_USAGE_IMMUTABLE && initialData == nullptr) bad = true;
  // Dynamic buffers need exactly write access and the default and immutable kinds need none,
  // matching what Map allows afterwards: dynamic ones are mapped for write-discard, while default
  // ones change through UpdateBuffer.
  if (desc.m_eUsage == GPU_USAGE_DYNAMIC && desc.m_nCpuAccess != GPU_CPU_ACCESS_WRITE) bad = true;
  if ((desc.m_eUsage == GPU_USAGE_DEFAULT || desc.m_eUsage == GPU_USAGE_IMMUTABLE) && desc.m_nCpuAccess != 0) bad = true;
  if (desc.m_nBindFlags & (GPU_BIND_RENDER_TARGET | GPU_BIND_DEPTH_STENCIL | GPU_BIND_SHADER_RESOURCE)) bad = true;
  if (bad) {
    Report(p, GPU_ERROR_BAD_DESCRIPTION, "CreateBuffer");
    return GPU_E_INVALIDARG;
  }
  cGpuBuffer* b = new cGpuBuffer(p.m_pShared);
  b->m_Desc = desc;
  // Zero-filled first, so a buffer made without initial data has defined contents both here and in
  // the GL store uploaded from it.
  b->m_aBytes.assign(desc.m_nByteWidth, 0);
  if (initialData != nullptr) std::memcpy(b->m_aBytes.data(), initialData, desc.m_nByteWidth);
  if (p.m_eBackend == GPU_BACKEND_GL) {
    glGenBuffers(1, &b->m_nGlName);
    // The copy-write target takes no part in drawing. Binding an index buffer to its own target
    // instead would change the vertex array's binding behind m_nAppliedIndexBuffer.
    glBindBuffer(GL_COPY_WRITE_BUFFER, b->m_nGlName);
    const GLenum usage = desc.m_eUsage == GPU_USAGE_DYNAMIC ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    glBufferData(GL_COPY_WRITE_BUFFER, desc.m_nByteWidth, b->m_aBytes.data(), usage);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    CheckGl(p, "CreateBuffer");
  }
  *out = b;
  return GPU_OK;
}

// Order of work: resolve the mip count, refuse unsupported formats, check the rest of the
// description, and then build either a CPU-only staging texture or a GL one. On the recording
// backend a non-staging texture keeps its description alone; the initial data is not stored.
GpuResult cGpuDevice::CreateTexture2D(const sGpuTexture2DDesc& desc, const sGpuSubresourceData* initialMips,
                                      cGpuTexture2D** out) {
  sGpuDeviceInternals& p = *m_p;
  if (out == nullptr) {
    Report(p, GPU_ERROR_NULL_ARGUMENT, "CreateTexture2D without an out pointer");
    return GPU_E_INVALIDARG;
  }
  *out = nullptr;
  const u32 fullChain = MipCount(desc.m_nWidth, desc.m_nHeight);
  // A mip count of 0 asks for the full chain, for example 9 levels at 256 by 256. The resolved
  // number is written to the texture's description, so views can test their mip against it.
  const u32 mips = desc.m_nMipLevels == 0 ? fullChain : desc.m_nMipLevels;
  const u32 texel = GpuFormatBytes(desc.m_eFormat);
  sGlFormat gl{};
  const bool depth = desc.m_eFormat == GPU_FORMAT_D24_UNORM_S8_UINT;
  // The format is settled before anything else is judged, so later steps can rely on a texel size
  // that is not 0 and on a filled gl structure.
  if (!GlTextureFormat(desc.m_eFormat, &gl)) {
    Report(p, GPU_ERROR_UNSUPPORTED_FORMAT, "CreateTexture2D");
    return GPU_E_INVALIDARG;
  }
  bool bad = desc.m_nWidth == 0 || desc.m_nHeight == 0 || desc.m_nWidth > 16384 || desc.m_nHeight > 16384 ||
             mips > fullChain || desc.m_nSampleCount != 1;
  // A depth texture may be bound as depth target and nothing else, so it cannot be sampled; the
  // next test keeps colour formats from being depth targets.
  if (depth && (desc.m_nBindFlags & ~(GPU_BIND_DEPTH_STENCIL)) != 0) bad = true;
  if (!depth && (desc.m_nBindFlags & GPU_BIND_DEPTH_STENCIL)) bad = true;
  if (desc.m_eUsage == GPU_USAGE_STAGING && (desc.m_nBindFlags != 0 || desc.m_nCpuAccess == 0)) bad = true;
  if (desc.m_eUsage == GPU_USAGE_IMMUTABLE && initialMips == nullptr) bad = true;
  // Colour targets are limited to the one 8-bit RGBA format, which is also the one ReadPixels
  // accepts.
  if ((desc.m_nBindFlags & GPU_BIND_RENDER_TARGET) && desc.m_eFormat != GPU_FORMAT_R8G8B8A8_UNORM) bad = true;
  if (desc.m_eUsage == GPU_USAGE_DYNAMIC) bad = true;  // the game never streams textures
  if (bad) {
    Report(p, GPU_ERROR_BAD_DESCRIPTION, "CreateTexture2D");
    return GPU_E_INVALIDARG;
  }
  cGpuTexture2D* t = new cGpuTexture2D(p.m_pShared);
  t->m_Desc = desc;
  t->m_Desc.m_nMipLevels = mips;
  // Staging textures live in CPU memory only: they get no GL name, and only the top mip is stored,
  // with rows packed tightly at width times texel size.
  if (desc.m_eUsage == GPU_USAGE_STAGING) {
    t->m_aStaging.assign((size_t)desc.m_nWidth * desc.m_nHeight * texel, 0);
    if (initialMips != nullptr && initialMips[0].m_pData != nullptr) {
      // Rows are copied one at a time because the source pitch may be larger than the packed row.
      // At width 100 and 4 bytes a texel, 400 bytes are copied per row while the source advances
      // by its own pitch.
      for (u32 y = 0; y < desc.m_nHeight; ++y) {
        std::memcpy(&t->m_aStaging[(size_t)y * desc.m_nWidth * texel],
                    (const u8*)initialMips[0].m_pData + (size_t)y * initialMips[0].m_nRowPitch,
                    (size_t)desc.m_nWidth * texel);
      }
    }
    *out = t;
    return GPU_OK;
  }
  if (p.m_eBackend == GPU_BACKEND_GL) {
    glGenTextures(1, &t->m_nGlName);
    glBindTexture(GL_TEXTURE_2D, t->m_nGlName);
    // Rows may start at any byte. The GL's default alignment of 4 would misread tightly packed
    // rows of a one-byte format when the width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (u32 m = 0; m < mips; ++m) {
      // Each side halves on its own and stops at 1: a 256 by 64 texture has a 2 by 1 level at mip
      // 7, where 64 >> 7 would be 0.
      const u32 w = std::max(1u, desc.m_nWidth >> m), h = std::max(1u, desc.m_nHeight >> m);
      const void* data = nullptr;
      // When initial data is given, the array must hold an entry for each mip, as the loop reads
      // them all. An entry with a null pointer, or a depth format, allocates the level without
      // filling it.
      if (initialMips != nullptr && initialMips[m].m_pData != nullptr && !depth) {
        data = initialMips[m].m_pData;
        const u32 pitch = initialMips[m].m_nRowPitch;
        // The GL wants the row length in texels, not bytes: a pitch of 1040 at 4 bytes a texel is
        // 260. With a pitch of 0 the rows count as tightly packed.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, (pitch != 0 && texel != 0) ? (GLint)(pitch / texel) : 0);
      }
      glTexImage2D(GL_TEXTURE_2D, (GLint)m, gl.m_nInternal, (GLsizei)w, (GLsizei)h, 0, gl.m_eFormat, gl.m_eType, data);
    }
    // The row length is global GL state, so it is put back to 0 before another upload could
    // inherit this texture's pitch.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // The maximum level is set to the last one that exists, so a texture with a shortened chain is
    // still complete for mip filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)mips - 1);
    if (depth) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (u32& bound : p.m_anBoundTextures) bound = ~0u;  // the active unit's binding changed
    CheckGl(p, "CreateTexture2D");
  }
  *out = t;
  return GPU_OK;
}

template <class tView>
static GpuResult MakeView(sGpuDeviceInternals& p, cGpuTexture2D* texture, tView** out, u32 bindFlag, u32 mip,
                          eGpuFormat format, const char* what) {
  // The shared body of the three view creators. It refuses a texture that lacks the bind flag, a
  // mip beyond the chain, and a format other than the texture's own, where GPU_FORMAT_UNKNOWN
  // means "take the texture's". All three cases are reported as GPU_ERROR_WRONG_BIND_FLAG.
  if (out == nullptr || texture == nullptr) {
    if (out) *out = nullptr;
    Report(p, GPU_ERROR_NULL_ARGUMENT, what);
    return GPU_E_INVALIDARG;
  }
  *out = nullptr;
  if ((texture->m_Desc.m_nBindFlags & bindFlag) == 0 || mip >= texture->m_Desc.m_nMipLevels ||
      (format != GPU_FORMAT_UNKNOWN && format != texture->m_Desc.m_eFormat)) {
    Report(p, GPU_ERROR_WRONG_BIND_FLAG, what);
    return GPU_E_INVALIDARG;
  }
  tView* v = new tView(p.m_pShared);
  // The view keeps its texture alive, so a caller may release the texture and go on using the
  // view. ~cGpuView returns the reference.
  texture->AddRef();
  v->m_pTexture = texture;
  v->m_eFormat = texture->m_Desc.m_eFormat;
  v->m_nMip = mip;
  // The size stored is that of the viewed mip: mip 3 of a 256 wide texture is 32 wide.
  // OMSetRenderTargets compares these sizes.
  v->m_nWidth = std::max(1u, texture->m_Desc.m_nWidth >> mip);
  v->m_nHeight = std::max(1u, texture->m_Desc.m_nHeight >> mip);
  *out = v;
  return GPU_OK;
}

GpuResult cGpuDevice::CreateShaderResourceView(cGpuTexture2D* texture, cGpuShaderResourceView** out, eGpuFormat format) {
  // The view is made for mip 0, but sampling goes through the texture object itself, so the shader
  // sees the whole chain.
  return MakeView(*m_p, texture, out, GPU_BIND_SHADER_RESOURCE, 0, format, "CreateShaderResourceView");
}
GpuResult cGpuDevice::CreateRenderTargetView(cGpuTexture2D* texture, cGpuRenderTargetView** out, u32 mip) {
  return MakeView(*m_p, texture, out, GPU_BIND_RENDER_TARGET, mip, GPU_FORMAT_UNKNOWN, "CreateRenderTargetView");
}
GpuResult cGpuDevice::CreateDepthStencilView(cGpuTexture2D* texture, cGpuDepthStencilView** out, u32 mip) {
  return MakeView(*m_p, texture, out, GPU_BIND_DEPTH_STENCIL, mip, GPU_FORMAT_UNKNOWN, "CreateDepthStencilView");
}

template <class tState, class tDesc>
static GpuResult MakeState(sGpuDeviceInternals& p, const tDesc& desc, tState** out, const char* what) {
  // State objects are just a copy of their description. Except for samplers nothing reaches the GL
  // here; the Apply functions translate the description when a draw first uses it.
  if (out == nullptr) {
    Report(p, GPU_ERROR_NULL_ARGUMENT, what);
    return GPU_E_INVALIDARG;
  }
  tState* s = new tState(p.m_pShared);
  s->m_Desc = desc;
  *out = s;
  return GPU_OK;
}

GpuResult cGpuDevice::CreateRasterizerState(const sGpuRasterizerDesc& desc, cGpuRasterizerState** out) {
  // The out pointer is cleared before the check, so a caller that ignores the result finds null
  // and not an old pointer.
  if (out) *out = nullptr;
  if (desc.m_eFill != GPU_FILL_SOLID && desc.m_eFill != GPU_FILL_WIREFRAME) {
    Report(*m_p, GPU_ERROR_BAD_DESCRIPTION, "CreateRasterizerState");
    return GPU_E_INVALIDARG;
  }
  return MakeState(*m_p, desc, out, "CreateRasterizerState");
}
GpuResult cGpuDevice::CreateDepthStencilState(const sGpuDepthStencilDesc& desc, cGpuDepthStencilState** out) {
  if (out) *out = nullptr;
  return MakeState(*m_p, desc, out, "CreateDepthStencilState");
}
GpuResult cGpuDevice::CreateBlendState(const sGpuBlendDesc& desc, cGpuBlendState** out) {
  if (out) *out = nullptr;
  return MakeState(*m_p, desc, out, "CreateBlendState");
}

GpuResult cGpuDevice::CreateSamplerState(const sGpuSamplerDesc& desc, cGpuSamplerState** out) {
  sGpuDeviceInternals& p = *m_p;
  if (out) *out = nullptr;
  GpuResult r = MakeState(p, desc, out, "CreateSamplerState");
  // MakeState has already refused a null out pointer by this point, so *out can be read below. The
  // recording backend stops here with a sampler that has no GL name.
  if (GpuFailed(r) || p.m_eBackend != GPU_BACKEND_GL) return r;
  cGpuSamplerState* s = *out;
  glGenSamplers(1, &s->m_nGlName);
  const u32 n = s->m_nGlName;
  // Two families of filtering: point for all three steps, or linear for all three. Anisotropic is
  // the linear one with a degree added further down.
  const bool point = desc.m_eFilter == GPU_FILTER_MIN_MAG_MIP_POINT;
  glSamplerParameteri(n, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
  glSamplerParameteri(n, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
  glSamplerParameteri(n, GL_TEXTURE_WRAP_S, (GLint)GlAddress(desc.m_eAddressU));
  glSamplerParameteri(n, GL_TEXTURE_WRAP_T, (GLint)GlAddress(desc.m_eAddressV));
  glSamplerParameteri(n, GL_TEXTURE_WRAP_R, (GLint)GlAddress(desc.m_eAddressW));
  glSamplerParameterf(n, GL_TEXTURE_LOD_BIAS, desc.m_fMipLodBias);
  glSamplerParameterf(n, GL_TEXTURE_MIN_LOD, desc.m_fMinLod);
  glSamplerParameterf(n, GL_TEXTURE_MAX_LOD, desc.m_fMaxLod);
  glSamplerParameterfv(n, GL_TEXTURE_BORDER_COLOR, desc.m_afBorderColour);
  if (desc.m_eFilter == GPU_FILTER_ANISOTROPIC && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
    // The degree is raised to at least 1, as the GL rejects smaller values. Where the extension is
    // missing the sampler simply stays linear.
    glSamplerParameterf(n, GL_TEXTURE_MAX_ANISOTROPY_EXT, (f32)std::max(1u, desc.m_nMaxAnisotropy));
  }
  CheckGl(p, "CreateSamplerState");
  return GPU_OK;
}

// Checks the source and, on the GL backend, compiles it. The resulting code object can be shared
// by several shaders. On failure *out is null, the error is counted and the compiler's message
// goes to errorText if the caller passed one.
GpuResult cGpuDevice::CompileShader(eGpuShaderStage stage, const char* source, size_t length, const char* name,
                                    cGpuShaderCode** out, std::vector<char>* errorText) {
  sGpuDeviceInternals& p = *m_p;
  if (out == nullptr || source == nullptr) {
    if (out) *out = nullptr;
    Report(p, GPU_ERROR_NULL_ARGUMENT, "CompileShader");
    return GPU_E_INVALIDARG;
  }
  *out = nullptr;
  if (errorText) errorText->clear();
  auto fail = [&](const char* text) {
    // The terminating zero is copied too, so the caller can use the vector's data directly as a C
    // string.
    if (errorText) errorText->assign(text, text + std::strlen(text) + 1);
    char what[160];
    std::snprintf(what, sizeof(what), "%s did not compile", name ? name : "a shader");
    Report(p, GPU_ERROR_SHADER_COMPILE, what);
    return GPU_E_FAIL;
  };
  // The source comes with a length and need not end in a zero, so it is copied into a string
  // before it is searched and passed on.
  const std::string src(source, length);
  // A rough test for GLSL that works without a GL, so the recording backend also refuses an empty
  // or foreign text.
  if (src.find("#version") == std::string::npos || src.find("main") == std::string::npos) {
    return fail("not a GLSL shader: no #version or no main");
  }
  u32 glShader = 0;
  if (p.m_eBackend == GPU_BACKEND_GL) {
    glShader = glCreateShader(stage == GPU_STAGE_VERTEX ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const GLchar* text = src.c_str();
    const GLint len = (GLint)src.size();
    glShaderSource(glShader, 1, &text, &len);
    glCompileShader(glShader);
    GLint ok = 0;
    glGetShaderiv(glShader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      GLint logLength = 0;
      glGetShaderiv(glShader, GL_INFO_LOG_LENGTH, &logLength);
      // Zero-filled and at least two bytes long, so the text is terminated even when the driver
      // gives no log.
      std::vector<char> log((size_t)std::max(logLength, 1) + 1, 0);
      glGetShaderInfoLog(glShader, (GLsizei)log.size(), nullptr, log.data());
      glDeleteShader(glShader);
      return fail(log.data());
    }
  }
  cGpuShaderCode* c = new cGpuShaderCode(p.m_pShared);
  c->m_eStage = stage;
  c->m_nGlName = glShader;
  // The inputs are taken from the source text at this point because the text is not kept
  // afterwards.
  if (stage == GPU_STAGE_VERTEX) ParseVertexInputs(src.data(), src.size(), &c->m_aInputs);
  // Named after m_nGlName is set, as SetDebugName labels the GL object only when there is one.
  if (name) c->SetDebugName(name);
  *out = c;
  return GPU_OK;
}

GpuResult cGpuDevice::CreateVertexShader(cGpuShaderCode* code, cGpuVertexShader** out) {
  sGpuDeviceInternals& p = *m_p;
  if (out) *out = nullptr;
  if (out == nullptr || code == nullptr || code->m_eStage != GPU_STAGE_VERTEX) {
    Report(p, GPU_ERROR_NULL_ARGUMENT, "CreateVertexShader");
    return GPU_E_INVALIDARG;
  }
  // The shader copies the code's input list, which the draw checks read, and holds a reference to
  // the code, whose GL shader GlProgram attaches when it links.
  cGpuVertexShader* s = new cGpuVertexShader(p.m_pShared);
  code->AddRef();
  s->m_pCode = code;
  s->m_aInputs = code->m_aInputs;
  // The serial identifies the shader in the program cache. Vertex and pixel shaders draw from the
  // same counter, so a serial found in either half of a key belongs to one shader. Unlike an
  // address, it does not come back when a new shader lands where a freed one was.
  s->m_nSerial = p.m_pShared->m_nNextSerial++;
  s->SetDebugName(code->DebugName());
  *out = s;
  return GPU_OK;
}

GpuResult cGpuDevice::CreatePixelShader(cGpuShaderCode* code, cGpuPixelShader** out) {
  sGpuDeviceInternals& p = *m_p;
  if (out) *out = nullptr;
  // A code object of the other stage is refused here, under the same error as a null argument, so
  // GlProgram can count on having one shader of each stage.
  if (out == nullptr || code == nullptr || code->m_eStage != GPU_STAGE_PIXEL) {
    Report(p, GPU_ERROR_NULL_ARGUMENT, "CreatePixelShader");
    return GPU_E_INVALIDARG;
  }
  cGpuPixelShader* s = new cGpuPixelShader(p.m_pShared);
  code->AddRef();
  s->m_pCode = code;
  s->m_nSerial = p.m_pShared->m_nNextSerial++;
  s->SetDebugName(code->DebugName());
  *out = s;
  return GPU_OK;
}

// Vertex elements are limited to float vectors of one to four components. GlDraw depends on this:
// it passes GL_FLOAT for each attribute.
static bool FloatComponents(eGpuFormat f, u32* comps) {
  switch (f) {
    case GPU_FORMAT_R32_FLOAT: *comps = 1; return true;
    case GPU_FORMAT_R32G32_FLOAT: *comps = 2; return true;
    case GPU_FORMAT_R32G32B32_FLOAT: *comps = 3; return true;
    case GPU_FORMAT_R32G32B32A32_FLOAT: *comps = 4; return true;
    default: return false;
  }
}

GpuResult cGpuDevice::CreateInputLayout(const sGpuInputElement* elements, u32 count, const cGpuShaderCode* code,
                                        cGpuInputLayout** out) {
  sGpuDeviceInternals& p = *m_p;
  if (out) *out = nullptr;
  // No layout can be longer than the table of semantics, since each may appear once.
  if (out == nullptr || elements == nullptr || code == nullptr || count == 0 || count > GPU_SEMANTIC_COUNT) {
    Report(p, GPU_ERROR_NULL_ARGUMENT, "CreateInputLayout");
    return GPU_E_INVALIDARG;
  }
  std::vector<sGpuLayoutElement> resolved;
  for (u32 i = 0; i < count; ++i) {
    const sGpuInputElement& e = elements[i];
    sGpuLayoutElement r;
    r.m_nLocation = GpuSemanticLocation(e.m_pszSemantic);
    // The component count is filled in as part of the test, so it is set for each element that
    // passes. Only semantic index 0 and input slot 0 are accepted, in line with GlDraw, which
    // reads vertices from buffer slot 0.
    if (r.m_nLocation < 0 || e.m_nSemanticIndex != 0 || e.m_nInputSlot != 0 || !FloatComponents(e.m_eFormat, &r.m_nComponents)) {
      Report(p, GPU_ERROR_BAD_DESCRIPTION, "CreateInputLayout: an element this layer cannot feed");
      return GPU_E_INVALIDARG;
    }
    // Two elements of one semantic would share an attribute location, and the later
    // glVertexAttribPointer would overwrite the earlier.
    for (const sGpuLayoutElement& other : resolved) {
      if (other.m_nLocation == r.m_nLocation) {
        Report(p, GPU_ERROR_BAD_DESCRIPTION, "CreateInputLayout: a semantic twice");
        return GPU_E_INVALIDARG;
      }
    }
    r.m_nByteOffset = e.m_nByteOffset;
    r.m_nBytes = GpuFormatBytes(e.m_eFormat);
    resolved.push_back(r);
  }
  // Each input the shader declares must be fed by some element, matched by location alone;
  // component counts are not compared. Extra elements the shader does not read are allowed, so one
  // vertex format can serve several shaders.
  for (const sGpuShaderInput& in : code->m_aInputs) {
    bool found = false;
    for (const sGpuLayoutElement& r : resolved) found = found || r.m_nLocation == in.m_nLocation;
    if (!found) {
      Report(p, GPU_ERROR_LAYOUT_SIGNATURE, "CreateInputLayout: the shader reads an input the layout lacks");
      return GPU_E_INVALIDARG;
    }
  }
  cGpuInputLayout* l = new cGpuInputLayout(p.m_pShared);
  l->m_aElements = std::move(resolved);
  *out = l;
  return GPU_OK;
}

// ---------------------------------------------------------------------------------------------
// Maps

static void UploadBuffer(sGpuDeviceInternals& p, cGpuBuffer* b) {
  // Counts uploads on both backends, before the GL is considered, so the number can be read
  // without a GL.
  ++b->m_nUploads;
  if (p.m_eBackend != GPU_BACKEND_GL || b->m_nGlName == 0) return;
  glBindBuffer(GL_COPY_WRITE_BUFFER, b->m_nGlName);
  // A new data store each time: draws issued earlier keep the old contents (orphaning).
  glBufferData(GL_COPY_WRITE_BUFFER, b->m_Desc.m_nByteWidth, b->m_aBytes.data(),
               b->m_Desc.m_eUsage == GPU_USAGE_DYNAMIC ? GL_STREAM_DRAW : GL_STATIC_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

// Hands out the CPU copy of the buffer, not GL memory. Two combinations pass: a dynamic buffer
// with write-discard, and a staging buffer with any other type. The pointer is meant for use until
// Unmap, which sends the bytes to the GL.
GpuResult cGpuDevice::Map(cGpuBuffer* buffer, eGpuMap type, sGpuMapped* out) {
  sGpuDeviceInternals& p = *m_p;
  if (out) *out = {};
  if (buffer == nullptr || out == nullptr) {
    Report(p, GPU_ERROR_NULL_ARGUMENT, "Map");
    return GPU_E_INVALIDARG;
  }
  const bool dynamicDiscard = buffer->m_Desc.m_eUsage == GPU_USAGE_DYNAMIC && type == GPU_MAP_WRITE_DISCARD;
  const bool staging = buffer->m_Desc.m_eUsage == GPU_USAGE_STAGING && type != GPU_MAP_WRITE_DISCARD;
  if (!dynamicDiscard && !staging) {
    Report(p, GPU_ERROR_MAP_NOT_WRITABLE, "Map of a buffer");
    return GPU_E_INVALIDARG;
  }
  if (buffer->m_bMapped) {
    Report(p, GPU_ERROR_ALREADY_MAPPED, "Map of a buffer");
    return GPU_E_FAIL;
  }
  // The flag refuses a second Map and lets ValidateDraw report a draw that uses the buffer before
  // Unmap. The bytes keep their earlier contents, even for a discard, and the whole buffer is
  // uploaded at Unmap.
  buffer->m_bMapped = true;
  out->m_pData = buffer->m_aBytes.data();
  out->m_nRowPitch = buffer->m_Desc.m_nByteWidth;
  return GPU_OK;
}

void cGpuDevice::Unmap(cGpuBuffer* buffer) {
  sGpuDeviceInternals& p = *m_p;
  if (buffer == nullptr || !buffer->m_bMapped) {
    Report(p, GPU_ERROR_NOT_MAPPED, "Unmap of a buffer");
    return;
  }
  // The flag is cleared before the upload; from here draws may use the buffer and it can be mapped
  // again.
  buffer->m_bMapped = false;
  UploadBuffer(p, buffer);
}

// Staging textures can be mapped, and the others cannot, as they keep no CPU copy. Read and write
// are separate bits of the type, and each one requested needs the matching access in the
// description, so a read-write map needs both.
GpuResult cGpuDevice::Map(cGpuTexture2D* texture, eGpuMap type, sGpuMapped* out) {
  sGpuDeviceInternals& p = *m_p;
  if (out) *out = {};
  if (texture == nullptr || out == nullptr) {
    Report(p, GPU_ERROR_NULL_ARGUMENT, "Map of a texture");
    return GPU_E_INVALIDARG;
  }
  const u32 access = texture->m_Desc.m_nCpuAccess;
  const bool ok = texture->m_Desc.m_eUsage == GPU_USAGE_STAGING && type != GPU_MAP_WRITE_DISCARD &&
                  (!(type & GPU_MAP_READ) || (access & GPU_CPU_ACCESS_READ)) &&
                  (!(type & GPU_MAP_WRITE) || (access & GPU_CPU_ACCESS_WRITE));
  if (!ok) {
    Report(p, GPU_ERROR_MAP_NOT_WRITABLE, "Map of a texture");
    return GPU_E_INVALIDARG;
  }
  if (texture->m_bMapped) {
    Report(p, GPU_ERROR_ALREADY_MAPPED, "Map of a texture");
    return GPU_E_FAIL;
  }
  texture->m_bMapped = true;
  out->m_pData = texture->m_aStaging.data();
  // The rows are packed as CreateTexture2D stored them: 256 texels of 4 bytes give a pitch of
  // 1024.
  out->m_nRowPitch = texture->m_Desc.m_nWidth * GpuFormatBytes(texture->m_Desc.m_eFormat);
  return GPU_OK;
}

void cGpuDevice::Unmap(cGpuTexture2D* texture) {
  if (texture == nullptr || !texture->m_bMapped) {
    Report(*m_p, GPU_ERROR_NOT_MAPPED, "Unmap of a texture");
    return;
  }
  // Nothing is uploaded, in contrast to the buffer version, since a staging texture has no GL
  // object.
  texture->m_bMapped = false;
}

// Overwrites the first bytes of a default-usage buffer. The rest keeps its contents, because the
// whole CPU copy is uploaded again: 16 bytes written to a 64 byte buffer still send 64.
void cGpuDevice::UpdateBuffer(cGpuBuffer* buffer, const void* data, u32 bytes) {
  sGpuDeviceInternals& p = *m_p;
  if (buffer == nullptr || data == nullptr || buffer->m_Desc.m_eUsage != GPU_USAGE_DEFAULT ||
      bytes > buffer->m_Desc.m_nByteWidth) {
    Report(p, GPU_ERROR_MAP_NOT_WRITABLE, "UpdateBuffer");
    return;
  }
  std::memcpy(buffer->m_aBytes.data(), data, bytes);
  UploadBuffer(p, buffer);
}

// ---------------------------------------------------------------------------------------------
// Pipeline state

void cGpuDevice::VSSetShader(cGpuVertexShader* s) { m_p->m_State.m_pVS = s; }
// The setters store plain pointers and take no reference, and they make no GL call; a draw reads
// what is stored at that time. Releasing a bound object is allowed, as OnObjectFreed then clears
// its slot.
void cGpuDevice::PSSetShader(cGpuPixelShader* s) { m_p->m_State.m_pPS = s; }
void cGpuDevice::IASetInputLayout(cGpuInputLayout* l) { m_p->m_State.m_pInputLayout = l; }
void cGpuDevice::IASetPrimitiveTopology(eGpuTopology t) { m_p->m_State.m_eTopology = t; }

static bool SlotRange(sGpuDeviceInternals& p, u32 start, u32 count, u32 slots, const char* what) {
  // Written as a subtraction so that start + count cannot wrap. With 4 slots, start 3 and count 2
  // the test is 2 > 1 and the range is refused. An empty range at the very end passes. The callers
  // change nothing when this fails.
  if (start > slots || count > slots - start) {
    Report(p, GPU_ERROR_BAD_SLOT, what);
    return false;
  }
  return true;
}

void cGpuDevice::IASetVertexBuffers(u32 start, u32 count, cGpuBuffer* const* buffers, const u32* strides,
                                    const u32* offsets) {
  sGpuDeviceInternals& p = *m_p;
  // Slots outside the range keep what they had. Within it, a null array means null for each slot,
  // which is how a range is unbound.
  if (!SlotRange(p, start, count, GPU_VERTEX_BUFFER_SLOTS, "IASetVertexBuffers")) return;
  for (u32 i = 0; i < count; ++i) {
    cGpuBuffer* b = buffers ? buffers[i] : nullptr;
    if (b && p.m_bValidation && !(b->m_Desc.m_nBindFlags & GPU_BIND_VERTEX_BUFFER)) {
      // The wrong flag is reported but the buffer is bound all the same; validation observes and
      // does not alter the state.
      Report(p, GPU_ERROR_WRONG_BIND_FLAG, "IASetVertexBuffers: not a vertex buffer");
    }
    p.m_State.m_apVertexBuffers[start + i] = b;
    p.m_State.m_anStrides[start + i] = strides ? strides[i] : 0;
    p.m_State.m_anOffsets[start + i] = offsets ? offsets[i] : 0;
  }
}

void cGpuDevice::IASetIndexBuffer(cGpuBuffer* b, eGpuFormat format, u32 offset) {
  sGpuDeviceInternals& p = *m_p;
  // Index data is 16 or 32 bit. Any other format is reported and replaced by 16 bit, so the size
  // computed at a draw is 2 or 4 and never 0.
  if (format != GPU_FORMAT_R16_UINT && format != GPU_FORMAT_R32_UINT) {
    Report(p, GPU_ERROR_UNSUPPORTED_FORMAT, "IASetIndexBuffer");
    format = GPU_FORMAT_R16_UINT;
  }
  if (b && p.m_bValidation && !(b->m_Desc.m_nBindFlags & GPU_BIND_INDEX_BUFFER)) {
    Report(p, GPU_ERROR_WRONG_BIND_FLAG, "IASetIndexBuffer: not an index buffer");
  }
  p.m_State.m_pIndexBuffer = b;
  p.m_State.m_eIndexFormat = format;
  p.m_State.m_nIndexOffset = offset;
}

static void SetConstants(sGpuDeviceInternals& p, const cGpuBuffer** slots, u32 start, u32 count,
                         cGpuBuffer* const* buffers, const char* what) {
  // The body shared by both stages; the caller passes its own stage's slot array. Buffers lacking
  // the constant flag are reported under validation and bound nevertheless.
  if (!SlotRange(p, start, count, GPU_CONSTANT_BUFFER_SLOTS, what)) return;
  for (u32 i = 0; i < count; ++i) {
    cGpuBuffer* b = buffers ? buffers[i] : nullptr;
    if (b && p.m_bValidation && !(b->m_Desc.m_nBindFlags & GPU_BIND_CONSTANT_BUFFER)) {
      Report(p, GPU_ERROR_WRONG_BIND_FLAG, what);
    }
    slots[start + i] = b;
  }
}
void cGpuDevice::VSSetConstantBuffers(u32 start, u32 count, cGpuBuffer* const* buffers) {
  SetConstants(*m_p, m_p->m_State.m_apVSConstantBuffers, start, count, buffers, "VSSetConstantBuffers");
}
void cGpuDevice::PSSetConstantBuffers(u32 start, u32 count, cGpuBuffer* const* buffers) {
  SetConstants(*m_p, m_p->m_State.m_apPSConstantBuffers, start, count, buffers, "PSSetConstantBuffers");
}

static bool IsBoundAsTarget(const sGpuPipelineState& s, const cGpuTexture2D* t) {
  // Back-buffer views have no texture, so a null one must be answered before the loop; otherwise
  // it would compare equal to them. The comparison is by texture and ignores the mip: a texture
  // counts as bound when any of its mips is a target.
  if (t == nullptr) return false;
  for (const cGpuRenderTargetView* r : s.m_apRenderTargets) {
    if (r && r->m_pTexture == t) return true;
  }
  return s.m_pDepthStencil && s.m_pDepthStencil->m_pTexture == t;
}

static void SetResources(sGpuDeviceInternals& p, const cGpuShaderResourceView** slots, u32 start, u32 count,
                         cGpuShaderResourceView* const* views, const char* what) {
  // The outcome depends on the targets bound at the moment of the call. To sample a texture that
  // was just drawn to, the targets have to be changed first and the resource set afterwards; a
  // slot left empty here is not filled in later.
  if (!SlotRange(p, start, count, GPU_SHADER_RESOURCE_SLOTS, what)) return;
  for (u32 i = 0; i < count; ++i) {
    cGpuShaderResourceView* v = views ? views[i] : nullptr;
    // A texture that is a bound target cannot be read at the same time: the slot stays empty.
    if (v && IsBoundAsTarget(p.m_State, v->m_pTexture)) v = nullptr;
    slots[start + i] = v;
  }
}
void cGpuDevice::VSSetShaderResources(u32 start, u32 count, cGpuShaderResourceView* const* views) {
  SetResources(*m_p, m_p->m_State.m_apVSResources, start, count, views, "VSSetShaderResources");
}
void cGpuDevice::PSSetShaderResources(u32 start, u32 count, cGpuShaderResourceView* const* views) {
  SetResources(*m_p, m_p->m_State.m_apPSResources, start, count, views, "PSSetShaderResources");
}

static void SetSamplers(sGpuDeviceInternals& p, const cGpuSamplerState** slots, u32 start, u32 count,
                        cGpuSamplerState* const* samplers, const char* what) {
  // Samplers carry no bind flags, so the slot range is the only thing tested.
  if (!SlotRange(p, start, count, GPU_SAMPLER_SLOTS, what)) return;
  for (u32 i = 0; i < count; ++i) slots[start + i] = samplers ? samplers[i] : nullptr;
}
void cGpuDevice::VSSetSamplers(u32 start, u32 count, cGpuSamplerState* const* samplers) {
  SetSamplers(*m_p, m_p->m_State.m_apVSSamplers, start, count, samplers, "VSSetSamplers");
}
void cGpuDevice::PSSetSamplers(u32 start, u32 count, cGpuSamplerState* const* samplers) {
  SetSamplers(*m_p, m_p->m_State.m_apPSSamplers, start, count, samplers, "PSSetSamplers");
}

// Replaces the whole set of targets: slots from count upward become null, and so does the depth
// target if none is passed. Sizes are compared under validation only, and a mismatch does not undo
// the binding.
void cGpuDevice::OMSetRenderTargets(u32 count, cGpuRenderTargetView* const* targets, cGpuDepthStencilView* depth) {
  sGpuDeviceInternals& p = *m_p;
  if (!SlotRange(p, 0, count, GPU_RENDER_TARGET_SLOTS, "OMSetRenderTargets")) return;
  sGpuPipelineState& s = p.m_State;
  for (u32 i = 0; i < GPU_RENDER_TARGET_SLOTS; ++i) s.m_apRenderTargets[i] = (i < count && targets) ? targets[i] : nullptr;
  // The targets are stored before the resource slots are searched, because IsBoundAsTarget reads
  // them from the state.
  s.m_pDepthStencil = depth;
  // Bound targets leave every shader-resource slot that shows them.
  for (u32 i = 0; i < GPU_SHADER_RESOURCE_SLOTS; ++i) {
    if (s.m_apPSResources[i] && IsBoundAsTarget(s, s.m_apPSResources[i]->m_pTexture)) s.m_apPSResources[i] = nullptr;
    if (s.m_apVSResources[i] && IsBoundAsTarget(s, s.m_apVSResources[i]->m_pTexture)) s.m_apVSResources[i] = nullptr;
  }
  if (p.m_bValidation) {
    u32 w = 0, h = 0;
    auto check = [&](const cGpuView* v) {
      if (v == nullptr) return;
      // The back buffer's size comes from the device, which follows the window through
      // SetBackBuffer.
      const u32 vw = v->m_bBackBuffer ? p.m_nBackBufferWidth : v->m_nWidth;
      const u32 vh = v->m_bBackBuffer ? p.m_nBackBufferHeight : v->m_nHeight;
      // The first view present sets the size and the others are compared with it, so a single
      // target can never mismatch.
      if (w == 0) {
        w = vw;
        h = vh;
      } else if (vw != w || vh != h) {
        Report(p, GPU_ERROR_TARGET_SIZE_MISMATCH, "OMSetRenderTargets");
      }
    };
    for (u32 i = 0; i < count; ++i) check(s.m_apRenderTargets[i]);
    check(depth);
    bool bb = false, other = false;
    for (u32 i = 0; i < count; ++i) {
      if (s.m_apRenderTargets[i]) (s.m_apRenderTargets[i]->m_bBackBuffer ? bb : other) = true;
    }
    if (depth) (depth->m_bBackBuffer ? bb : other) = true;
    // The two kinds cannot be combined: GlFramebuffer returns the back buffer's framebuffer as
    // soon as one target belongs to it, and the textures beside it would receive nothing.
    if (bb && other) Report(p, GPU_ERROR_TARGET_SIZE_MISMATCH, "OMSetRenderTargets: the back buffer mixed with textures");
  }
}

void cGpuDevice::OMSetBlendState(cGpuBlendState* state, const f32 factor[4], u32 mask) {
  sGpuPipelineState& s = m_p->m_State;
  s.m_pBlendState = state;
  // A null factor stores four zeros, so the state has defined numbers in either case.
  for (int i = 0; i < 4; ++i) s.m_afBlendFactor[i] = factor ? factor[i] : 0.0f;
  s.m_nSampleMask = mask;
}
void cGpuDevice::OMSetDepthStencilState(cGpuDepthStencilState* state, u32 ref) {
  m_p->m_State.m_pDepthStencilState = state;
  m_p->m_State.m_nStencilRef = ref;
}
void cGpuDevice::RSSetState(cGpuRasterizerState* state) { m_p->m_State.m_pRasterizerState = state; }
void cGpuDevice::RSSetViewports(u32 count, const sGpuViewport* viewports) {
  sGpuDeviceInternals& p = *m_p;
  // The state holds a single viewport. A count of 0 is valid and resets it to the default one;
  // more than one is refused and leaves the old one in place.
  if (count > 1 || (count == 1 && viewports == nullptr)) {
    Report(p, GPU_ERROR_BAD_SLOT, "RSSetViewports: one viewport at most");
    return;
  }
  p.m_State.m_nViewportCount = count;
  p.m_State.m_Viewport = count ? viewports[0] : sGpuViewport{};
}

// Returns the bindings to their defaults and nothing more. What the GL was last given is cached
// separately and stays true, so the next draw still skips the calls that would change nothing.
void cGpuDevice::ClearState() { m_p->m_State = sGpuPipelineState{}; }

// Release calls this just before the delete, while the object is whole. It removes the object from
// the pipeline state, from the record of applied states and from the caches keyed by GL names or
// serials. A new kind of binding or cache has to be added here, or it would keep a dangling
// pointer or a recycled name.
void cGpuDevice::OnObjectFreed(cGpuObject* o) {
  sGpuDeviceInternals& p = *m_p;
  sGpuPipelineState& s = p.m_State;
  // The slots have different pointer types, so the comparison is made on plain addresses, and one
  // lambda serves them all.
  auto unbind = [o](auto& ptr) {
    if ((const void*)ptr == (const void*)o) ptr = nullptr;
  };
  unbind(s.m_pVS);
  unbind(s.m_pPS);
  unbind(s.m_pInputLayout);
  for (auto& b : s.m_apVertexBuffers) unbind(b);
  unbind(s.m_pIndexBuffer);
  for (auto& b : s.m_apVSConstantBuffers) unbind(b);
  for (auto& b : s.m_apPSConstantBuffers) unbind(b);
  for (auto& v : s.m_apVSResources) unbind(v);
  for (auto& v : s.m_apPSResources) unbind(v);
  for (auto& v : s.m_apVSSamplers) unbind(v);
  for (auto& v : s.m_apPSSamplers) unbind(v);
  for (auto& v : s.m_apRenderTargets) unbind(v);
  unbind(s.m_pDepthStencil);
  unbind(s.m_pBlendState);
  unbind(s.m_pDepthStencilState);
  unbind(s.m_pRasterizerState);
  // The Apply functions skip their work when the pointer equals the last one applied. A new state
  // object could be allocated at this same address, so the record is marked invalid and the next
  // draw applies all three states again.
  if ((const void*)p.m_pAppliedBlend == (const void*)o || (const void*)p.m_pAppliedDepth == (const void*)o ||
      (const void*)p.m_pAppliedRaster == (const void*)o) {
    p.m_bAppliedValid = false;
  }
  if (p.m_eBackend != GPU_BACKEND_GL) return;
  // The GL recycles names: no cached binding may outlive its object.
  if (o == p.m_pAppliedLayout) p.m_pAppliedLayout = nullptr, p.m_nAppliedVertexBuffer = ~0u;
  if (o->m_nGlName != 0) {
    const u32 name = o->m_nGlName;
    if (o->Kind() == GPU_OBJECT_BUFFER) {
      for (u32& b : p.m_anBoundUniformBuffers) {
        if (b == name) b = ~0u;
      }
      if (p.m_nAppliedVertexBuffer == name) p.m_nAppliedVertexBuffer = ~0u;
      if (p.m_nAppliedIndexBuffer == name) p.m_nAppliedIndexBuffer = ~0u;
    } else if (o->Kind() == GPU_OBJECT_TEXTURE2D) {
      for (u32& t : p.m_anBoundTextures) {
        if (t == name) t = ~0u;
      }
    } else if (o->Kind() == GPU_OBJECT_SAMPLER_STATE) {
      for (u32& t : p.m_anBoundSamplers) {
        if (t == name) t = ~0u;
      }
    }
  }
  // Linked programs and framebuffers that used the object go with it.
  u32 serial = 0;
  // 0 stands for "not a shader" below, so the program cache is searched only when a shader is
  // being freed.
  if (o->Kind() == GPU_OBJECT_VERTEX_SHADER) serial = static_cast<cGpuVertexShader*>(o)->m_nSerial;
  if (o->Kind() == GPU_OBJECT_PIXEL_SHADER) serial = static_cast<cGpuPixelShader*>(o)->m_nSerial;
  if (serial != 0) {
    for (auto it = p.m_Programs.begin(); it != p.m_Programs.end();) {
      // The key holds the vertex serial in its upper 32 bits and the pixel serial in the lower, as
      // GlProgram builds it. Freeing either shader removes each pair it was part of.
      if ((u32)(it->first >> 32) == serial || (u32)it->first == serial) {
        // The applied program is forgotten too, as glCreateProgram may return the same name for
        // another pair, which would then look as if it were in use already.
        if (it->second.m_nProgram == p.m_nAppliedProgram) p.m_nAppliedProgram = ~0u;
        if (it->second.m_nProgram) glDeleteProgram(it->second.m_nProgram);
        it = p.m_Programs.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (o->Kind() == GPU_OBJECT_TEXTURE2D && o->m_nGlName != 0) {
    for (auto it = p.m_Framebuffers.begin(); it != p.m_Framebuffers.end();) {
      bool uses = false;
      // The key alternates texture name and mip, so only the even entries are names. Stepping by
      // one would take mip 3 for texture 3.
      for (u32 i = 0; i < it->first.size(); i += 2) uses = uses || it->first[i] == o->m_nGlName;
      if (uses) {
        if (it->second == p.m_nAppliedFramebuffer) p.m_nAppliedFramebuffer = ~0u;
        glDeleteFramebuffers(1, &it->second);
        it = p.m_Framebuffers.erase(it);
      } else {
        ++it;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Back buffer

void cGpuDevice::SetBackBuffer(u32 fbo, u32 width, u32 height) {
  // Called with the shell's framebuffer and size, for instance after a resize. The two back-buffer
  // views are the same objects afterwards, with new sizes, so pointers to them stay good.
  sGpuDeviceInternals& p = *m_p;
  p.m_nBackBufferFramebuffer = fbo;
  p.m_nBackBufferWidth = width;
  p.m_nBackBufferHeight = height;
  p.m_pBackBufferRTV->m_nWidth = p.m_pBackBufferDSV->m_nWidth = width;
  p.m_pBackBufferRTV->m_nHeight = p.m_pBackBufferDSV->m_nHeight = height;
  // Forgetting the bound framebuffer makes the next BindFramebuffer issue its call even if the
  // name is unchanged.
  p.m_nAppliedFramebuffer = ~0u;
  p.m_bViewportValid = false;  // the window's viewports count from its bottom, which may have moved
}
u32 cGpuDevice::BackBufferFramebuffer() const { return m_p->m_nBackBufferFramebuffer; }
cGpuRenderTargetView* cGpuDevice::BackBufferRenderTargetView() { return m_p->m_pBackBufferRTV; }
cGpuDepthStencilView* cGpuDevice::BackBufferDepthStencilView() { return m_p->m_pBackBufferDSV; }
u32 cGpuDevice::BackBufferWidth() const { return m_p->m_nBackBufferWidth; }
u32 cGpuDevice::BackBufferHeight() const { return m_p->m_nBackBufferHeight; }

// ---------------------------------------------------------------------------------------------
// GL backend: targets, programs, state

// The framebuffer that holds these targets (the shell's for the back buffer); 0 when none can be made.
static u32 GlFramebuffer(sGpuDeviceInternals& p, const cGpuRenderTargetView* const* rtvs, u32 count,
                         const cGpuDepthStencilView* dsv) {
  // Builds framebuffers on demand and caches them by the textures and mips attached. A cached one
  // is returned without being bound, while a new one is left bound, so callers go through
  // BindFramebuffer either way. The result 0 can also be the window's own framebuffer, which
  // callers tell apart by m_bBackBuffer.
  bool backBuffer = dsv && dsv->m_bBackBuffer;
  for (u32 i = 0; i < count; ++i) backBuffer = backBuffer || (rtvs[i] && rtvs[i]->m_bBackBuffer);
  if (backBuffer) return p.m_nBackBufferFramebuffer;
  // Empty slots stay zero, so the same targets give the same key however many empty slots are
  // passed: one target cleared alone and that target drawn to alone share a framebuffer.
  tGpuFramebufferKey key{};
  u32 last = 0;
  for (u32 i = 0; i < count; ++i) {
    if (rtvs[i] && rtvs[i]->m_pTexture) {
      // Slot i takes entries 2i and 2i + 1, and the depth target takes the pair after the last
      // colour slot. OnObjectFreed relies on this order.
      key[2 * i] = rtvs[i]->m_pTexture->m_nGlName;
      key[2 * i + 1] = rtvs[i]->m_nMip;
      // One past the highest slot in use, not the number of targets: with slots 0 and 2 filled it
      // is 3, and slot 1 becomes GL_NONE.
      last = i + 1;
    }
  }
  if (dsv && dsv->m_pTexture) {
    key[2 * GPU_RENDER_TARGET_SLOTS] = dsv->m_pTexture->m_nGlName;
    key[2 * GPU_RENDER_TARGET_SLOTS + 1] = dsv->m_nMip;
  }
  if (last == 0 && key[2 * GPU_RENDER_TARGET_SLOTS] == 0) return 0;
  auto it = p.m_Framebuffers.find(key);
  if (it != p.m_Framebuffers.end()) return it->second;
  u32 fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  GLenum drawBuffers[GPU_RENDER_TARGET_SLOTS];
  for (u32 i = 0; i < GPU_RENDER_TARGET_SLOTS; ++i) {
    drawBuffers[i] = GL_NONE;
    if (i < last && key[2 * i] != 0) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, key[2 * i], (GLint)key[2 * i + 1]);
      // Draw buffer i goes to attachment i, so a shader's output number, the slot in the state and
      // the index given to glClearBuffer all agree.
      drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
    }
  }
  if (key[2 * GPU_RENDER_TARGET_SLOTS] != 0) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                           key[2 * GPU_RENDER_TARGET_SLOTS], (GLint)key[2 * GPU_RENDER_TARGET_SLOTS + 1]);
  }
  // A depth-only framebuffer names one draw buffer, GL_NONE, and no read buffer. The defaults
  // point at colour attachment 0, which it does not have, and older GL versions call that
  // incomplete.
  glDrawBuffers(last == 0 ? 1 : (GLsizei)last, drawBuffers);
  if (last == 0) glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Report(p, GPU_ERROR_GL, "a framebuffer of these targets is incomplete");
  }
  p.m_Framebuffers[key] = fbo;
  // Creating it has bound it, so the cache must say so; BindFramebuffer would otherwise work from
  // the previous name.
  p.m_nAppliedFramebuffer = fbo;
  return fbo;
}

static void BindFramebuffer(sGpuDeviceInternals& p, u32 fbo) {
  // All binding of framebuffers for draws, clears and reads should pass through here or update
  // m_nAppliedFramebuffer itself, or a later call would be skipped wrongly.
  if (p.m_nAppliedFramebuffer == fbo) return;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  p.m_nAppliedFramebuffer = fbo;
}

// Links a vertex and pixel shader the first time a draw uses the pair, then finds the program
// again by the two serials. Vertex serial 5 with pixel serial 9 gives the key 0x0000000500000009.
static sGpuProgram* GlProgram(sGpuDeviceInternals& p, const cGpuVertexShader* vs, const cGpuPixelShader* ps) {
  const u64 key = ((u64)vs->m_nSerial << 32) | ps->m_nSerial;
  auto it = p.m_Programs.find(key);
  if (it != p.m_Programs.end()) return &it->second;
  // The entry is made before linking, so a failed link is remembered with m_bLinked still false.
  // The error is reported once, and later draws with the pair return early without another
  // attempt.
  sGpuProgram& prog = p.m_Programs[key];
  prog.m_nProgram = glCreateProgram();
  glAttachShader(prog.m_nProgram, vs->m_pCode->m_nGlName);
  glAttachShader(prog.m_nProgram, ps->m_pCode->m_nGlName);
  glLinkProgram(prog.m_nProgram);
  GLint ok = 0;
  glGetProgramiv(prog.m_nProgram, GL_LINK_STATUS, &ok);
  // The shaders are detached after the link, successful or not. The program no longer needs them,
  // and an attached shader would not be freed by glDeleteShader until the program went.
  glDetachShader(prog.m_nProgram, vs->m_pCode->m_nGlName);
  glDetachShader(prog.m_nProgram, ps->m_pCode->m_nGlName);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(prog.m_nProgram, sizeof(log) - 1, nullptr, log);
    char what[1200];
    std::snprintf(what, sizeof(what), "%s + %s: %s", vs->DebugName(), ps->DebugName(), log);
    Report(p, GPU_ERROR_PROGRAM_LINK, what);
    return &prog;
  }
  prog.m_bLinked = true;
  char name[256];
  GLint blocks = 0;
  glGetProgramiv(prog.m_nProgram, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
  for (GLint i = 0; i < blocks; ++i) {
    glGetActiveUniformBlockName(prog.m_nProgram, (GLuint)i, sizeof(name), nullptr, name);
    eGpuShaderStage stage;
    u32 slot;
    // Stage and slot are read only after ParseSlotSuffix has returned true, as it leaves them
    // unset otherwise. A block without a usable suffix is logged and skipped, so GlDraw binds
    // nothing for it.
    if (!ParseSlotSuffix(name, &stage, &slot) || slot >= GPU_CONSTANT_BUFFER_SLOTS) {
      GpuLog("gpu: uniform block %s of %s names no slot\n", name, vs->DebugName());
      continue;
    }
    GLint bytes = 0;
    glGetActiveUniformBlockiv(prog.m_nProgram, (GLuint)i, GL_UNIFORM_BLOCK_DATA_SIZE, &bytes);
    // GL binding points are shared by both stages, so the pixel slots are moved up by 14: vertex
    // slot 2 is point 2 and pixel slot 2 is point 16. GlDraw computes the same number and must
    // change together with this line.
    glUniformBlockBinding(prog.m_nProgram, (GLuint)i, stage == GPU_STAGE_VERTEX ? slot : 14 + slot);
    // The block's size goes along so that a draw under validation can report a constant buffer
    // smaller than the shader reads.
    prog.m_aBlocks.push_back({stage, slot, (u32)bytes});
  }
  GLint uniforms = 0;
  glGetProgramiv(prog.m_nProgram, GL_ACTIVE_UNIFORMS, &uniforms);
  // glUniform1i writes to the program in use, so the new program has to be made current before the
  // sampler units are assigned. The next line keeps the cache in step with that.
  glUseProgram(prog.m_nProgram);
  p.m_nAppliedProgram = prog.m_nProgram;
  for (GLint i = 0; i < uniforms; ++i) {
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(prog.m_nProgram, (GLuint)i, sizeof(name), nullptr, &size, &type, name);
    // The list of active uniforms includes the members of uniform blocks; the type test leaves the
    // 2D samplers.
    if (type != GL_SAMPLER_2D) continue;
    eGpuShaderStage stage;
    u32 slot;
    if (!ParseSlotSuffix(name, &stage, &slot) || slot >= GPU_SHADER_RESOURCE_SLOTS) {
      GpuLog("gpu: sampler %s of %s names no slot\n", name, ps->DebugName());
      continue;
    }
    // Texture units are divided with the pixel stage first and the vertex stage after it, the
    // reverse of the constant blocks. The unit is stored with the sampler, so GlDraw does not need
    // to work it out again.
    const u32 unit = stage == GPU_STAGE_PIXEL ? slot : GPU_SHADER_RESOURCE_SLOTS + slot;
    glUniform1i(glGetUniformLocation(prog.m_nProgram, name), (GLint)unit);
    prog.m_aSamplers.push_back({stage, slot, unit});
  }
  return &prog;
}

static void ApplyBlend(sGpuDeviceInternals& p, const cGpuBlendState* b, const f32 factor[4]) {
  // A null state means the default description, so the GL is still set to definite values and
  // nothing is left over from the previous draw.
  static const sGpuBlendDesc s_Default;
  const sGpuBlendDesc& d = b ? b->m_Desc : s_Default;
  if (!p.m_bAppliedValid || p.m_pAppliedBlend != b) {
    for (u32 i = 0; i < GPU_RENDER_TARGET_SLOTS; ++i) {
      if (d.m_abBlendEnable[i]) glEnablei(GL_BLEND, i);
      else glDisablei(GL_BLEND, i);
      const u8 m = d.m_anWriteMask[i];
      // The mask's bits 0 to 3 are red, green, blue and alpha; 7 writes colour and leaves alpha
      // alone. These masks also limit clears, which is why the clear functions set their own and
      // then invalidate the applied states.
      glColorMaski(i, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
    }
    glBlendFuncSeparate(GlBlend(d.m_eSrcBlend), GlBlend(d.m_eDestBlend), GlBlend(d.m_eSrcBlendAlpha),
                        GlBlend(d.m_eDestBlendAlpha));
    glBlendEquationSeparate(GlBlendOp(d.m_eBlendOp), GlBlendOp(d.m_eBlendOpAlpha));
    if (d.m_bAlphaToCoverage) glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    else glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    p.m_pAppliedBlend = b;
  }
  // Outside the cached part, because the factor is set along with the state object but is not part
  // of it and may change while the pointer stays the same.
  glBlendColor(factor[0], factor[1], factor[2], factor[3]);
}

static void ApplyDepth(sGpuDeviceInternals& p, const cGpuDepthStencilState* ds, bool haveDepthTarget, u32 ref) {
  // Whether a depth target is bound is part of the comparison: the same state object gives
  // different GL settings with and without one.
  if (p.m_bAppliedValid && p.m_pAppliedDepth == ds && p.m_bAppliedDepthTarget == haveDepthTarget) return;
  static const sGpuDepthStencilDesc s_Default;
  const sGpuDepthStencilDesc& d = ds ? ds->m_Desc : s_Default;
  // Without a depth target nothing is tested or written.
  if (d.m_bDepthEnable && haveDepthTarget) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GlComparison(d.m_eDepthFunc));
    glDepthMask(d.m_bDepthWrite ? GL_TRUE : GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
  }
  if (d.m_bStencilEnable && haveDepthTarget) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, (GLint)ref, d.m_nStencilReadMask);
    glStencilMask(d.m_nStencilWriteMask);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  p.m_pAppliedDepth = ds;
  p.m_bAppliedDepthTarget = haveDepthTarget;
}

static void ApplyRaster(sGpuDeviceInternals& p, const cGpuRasterizerState* rs) {
  if (p.m_bAppliedValid && p.m_pAppliedRaster == rs) return;
  static const sGpuRasterizerDesc s_Default;
  const sGpuRasterizerDesc& d = rs ? rs->m_Desc : s_Default;
  if (d.m_eCull == GPU_CULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(d.m_eCull == GPU_CULL_FRONT ? GL_FRONT : GL_BACK);
  }
  // Without the flag, clockwise triangles are the front faces, which matches the setting made at
  // device creation.
  glFrontFace(d.m_bFrontCounterClockwise ? GL_CCW : GL_CW);
  glPolygonMode(GL_FRONT_AND_BACK, d.m_eFill == GPU_FILL_WIREFRAME ? GL_LINE : GL_FILL);
  // The sense is reversed: GL_DEPTH_CLAMP turns off clipping at the near and far planes, so it is
  // enabled when the description does not want depth clipping.
  if (d.m_bDepthClip) glDisable(GL_DEPTH_CLAMP);
  else glEnable(GL_DEPTH_CLAMP);
  if (d.m_nDepthBias != 0 || d.m_fSlopeScaledDepthBias != 0.0f) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The GL takes the slope factor first and the constant units second.
    glPolygonOffset(d.m_fSlopeScaledDepthBias, (f32)d.m_nDepthBias);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  glDisable(GL_SCISSOR_TEST);  // no scissor rectangles are set anywhere
  p.m_pAppliedRaster = rs;
}

// ---------------------------------------------------------------------------------------------
// Draws and clears

static void Record(sGpuDeviceInternals& p, eGpuCallKind kind, u32 count, u32 start, i32 baseVertex) {
  sGpuRecordedCall c;
  c.m_eKind = kind;
  c.m_nCount = count;
  c.m_nStart = start;
  c.m_nBaseVertex = baseVertex;
  // The state is copied as it stands, but its pointers refer to live objects, which can change or
  // be freed afterwards. The contents a reader of the record is likely to need are therefore
  // copied separately below.
  c.m_State = p.m_State;
  const sGpuPipelineState& s = p.m_State;
  if (kind == GPU_CALL_DRAW && s.m_apVertexBuffers[0] && s.m_anStrides[0] != 0) {
    const std::vector<u8>& bytes = s.m_apVertexBuffers[0]->m_aBytes;
    // The bytes the draw reads from buffer 0. With offset 64, start 2, stride 32 and count 3 they
    // run from 128 to 224. The end is cut to the buffer's size, and a start beyond it leaves the
    // copy empty, since calls are recorded before their range is checked.
    const size_t from = (size_t)s.m_anOffsets[0] + (size_t)start * s.m_anStrides[0];
    const size_t to = std::min(bytes.size(), from + (size_t)count * s.m_anStrides[0]);
    if (from < to) c.m_aVertexBytes.assign(bytes.begin() + (std::ptrdiff_t)from, bytes.begin() + (std::ptrdiff_t)to);
  }
  // Constants are saved for each kind of call, clears and copies included, with stage and slot, so
  // two draws that reuse one buffer with different values can be told apart.
  for (u32 i = 0; i < GPU_CONSTANT_BUFFER_SLOTS; ++i) {
    if (s.m_apVSConstantBuffers[i]) c.m_aConstants.push_back({GPU_STAGE_VERTEX, i, s.m_apVSConstantBuffers[i]->m_aBytes});
    if (s.m_apPSConstantBuffers[i]) c.m_aConstants.push_back({GPU_STAGE_PIXEL, i, s.m_apPSConstantBuffers[i]->m_aBytes});
  }
  p.m_aCalls.push_back(std::move(c));
}

// The checks of a draw while validation is on; false when the draw cannot be made at all.
static void ValidateDraw(sGpuDeviceInternals& p, bool indexed, u32 count, u32 start, i32 baseVertex) {
  const sGpuPipelineState& s = p.m_State;
  const cGpuInputLayout* l = s.m_pInputLayout;
  // A shader without inputs may be drawn with no layout, for example one that builds its vertices
  // from gl_VertexID.
  if (s.m_pVS && !s.m_pVS->m_aInputs.empty() && l == nullptr) Report(p, GPU_ERROR_DRAW_NO_INPUT_LAYOUT, "Draw");
  if (l && s.m_pVS) {
    // CreateInputLayout made the same comparison against the code it was given, but the layout may
    // since have been bound together with another shader.
    for (const sGpuShaderInput& in : s.m_pVS->m_aInputs) {
      bool found = false;
      for (const sGpuLayoutElement& e : l->m_aElements) found = found || e.m_nLocation == in.m_nLocation;
      if (!found) Report(p, GPU_ERROR_DRAW_LAYOUT_MISMATCH, s.m_pVS->DebugName());
    }
  }
  if (l) {
    const cGpuBuffer* vb = s.m_apVertexBuffers[0];
    const u32 stride = s.m_anStrides[0];
    if (vb == nullptr) {
      Report(p, GPU_ERROR_DRAW_NO_VERTEX_BUFFER, "Draw");
    } else {
      for (const sGpuLayoutElement& e : l->m_aElements) {
        // With a stride of 32, a 12 byte element at offset 24 ends at 36 and would read into the
        // next vertex. One report per draw is enough, hence the break.
        if (e.m_nByteOffset + e.m_nBytes > stride) {
          Report(p, GPU_ERROR_LAYOUT_PAST_STRIDE, "Draw");
          break;
        }
      }
      if (vb->m_bMapped) Report(p, GPU_ERROR_DRAW_WHILE_MAPPED, "Draw: vertex buffer");
      if (!indexed && count > 0) {
        // The range applies to draws without indices, since an indexed draw's vertices depend on
        // the index data. Offset 0, start 0, count 3 and stride 32 need 96 bytes.
        const u64 end = (u64)s.m_anOffsets[0] + (u64)(start + count - 1) * stride + stride;
        if (end > vb->m_Desc.m_nByteWidth) Report(p, GPU_ERROR_DRAW_PAST_BUFFER, "Draw: vertices");
      }
    }
  }
  if (indexed) {
    const cGpuBuffer* ib = s.m_pIndexBuffer;
    if (ib == nullptr) {
      Report(p, GPU_ERROR_DRAW_NO_INDEX_BUFFER, "DrawIndexed");
    } else {
      const u32 size = GpuFormatBytes(s.m_eIndexFormat);
      // For 16-bit indices, start 6 and count 36 at offset 0 need 42 * 2 = 84 bytes.
      if ((u64)s.m_nIndexOffset + (u64)(start + count) * size > ib->m_Desc.m_nByteWidth) {
        Report(p, GPU_ERROR_DRAW_PAST_BUFFER, "DrawIndexed: indices");
      }
      if (ib->m_bMapped) Report(p, GPU_ERROR_DRAW_WHILE_MAPPED, "DrawIndexed: index buffer");
    }
    (void)baseVertex;
  }
  for (u32 i = 0; i < GPU_CONSTANT_BUFFER_SLOTS; ++i) {
    if (s.m_apVSConstantBuffers[i] && s.m_apVSConstantBuffers[i]->m_bMapped) Report(p, GPU_ERROR_DRAW_WHILE_MAPPED, "Draw: constants");
    if (s.m_apPSConstantBuffers[i] && s.m_apPSConstantBuffers[i]->m_bMapped) Report(p, GPU_ERROR_DRAW_WHILE_MAPPED, "Draw: constants");
  }
  // Either a colour target or a depth target will do, so depth-only passes are accepted.
  bool target = s.m_pDepthStencil != nullptr;
  for (const cGpuRenderTargetView* r : s.m_apRenderTargets) target = target || r != nullptr;
  if (!target) Report(p, GPU_ERROR_DRAW_NO_TARGET, "Draw");
}

static void GlDraw(sGpuDeviceInternals& p, bool indexed, u32 count, u32 start, i32 baseVertex) {
  const sGpuPipelineState& s = p.m_State;
  // Both shaders are known to be set here, and for an indexed draw the index buffer too, because
  // DrawAllowed has refused the other cases. A pair that did not link draws nothing.
  sGpuProgram* prog = GlProgram(p, s.m_pVS, s.m_pPS);
  if (!prog->m_bLinked) return;
  const u32 fbo = GlFramebuffer(p, s.m_apRenderTargets, GPU_RENDER_TARGET_SLOTS, s.m_pDepthStencil);
  // 0 is the window's framebuffer when the back buffer is bound, else no framebuffer could be made.
  const bool backBuffer = (s.m_apRenderTargets[0] && s.m_apRenderTargets[0]->m_bBackBuffer) ||
                          (s.m_pDepthStencil && s.m_pDepthStencil->m_bBackBuffer);
  if (fbo == 0 && !backBuffer) return;
  BindFramebuffer(p, fbo);
  // Row 0 of a target is its top row: clip control puts it there for our framebuffers. The window's
  // framebuffer has its row 0 at the bottom, so while it is drawn into the origin is the lower left and
  // the viewport is counted from the bottom; the picture lands upright either way. Facing is decided
  // before the origin's flip (clip control keeps it so), so culling takes the same faces on both.
  const bool window = fbo == 0;
  if (window != p.m_bClipOriginLowerLeft) {
    glClipControl(window ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    p.m_bClipOriginLowerLeft = window;
  }
  const sGpuViewport& v = s.m_Viewport;
  if (!p.m_bViewportValid || window != p.m_bAppliedViewportInWindow ||
      std::memcmp(&v, &p.m_AppliedViewport, sizeof(v)) != 0) {
    // In a window 720 high, a viewport at y 0 with height 360 covers the top half and becomes y =
    // 720 - 0 - 360 = 360 counted from the bottom.
    const GLint y = window ? (GLint)p.m_nBackBufferHeight - (GLint)v.m_fTopLeftY - (GLint)v.m_fHeight : (GLint)v.m_fTopLeftY;
    glViewport((GLint)v.m_fTopLeftX, y, (GLsizei)v.m_fWidth, (GLsizei)v.m_fHeight);
    glDepthRangef(v.m_fMinDepth, v.m_fMaxDepth);
    p.m_AppliedViewport = v;
    p.m_bAppliedViewportInWindow = window;
    p.m_bViewportValid = true;
  }
  ApplyRaster(p, s.m_pRasterizerState);
  ApplyDepth(p, s.m_pDepthStencilState, s.m_pDepthStencil != nullptr, s.m_nStencilRef);
  ApplyBlend(p, s.m_pBlendState, s.m_afBlendFactor);
  // Set after all three Apply calls, as each of them reads the flag to decide whether its
  // remembered pointer can be relied on. OnObjectFreed and the clears take it back.
  p.m_bAppliedValid = true;
  if (p.m_nAppliedProgram != prog->m_nProgram) {
    glUseProgram(prog->m_nProgram);
    p.m_nAppliedProgram = prog->m_nProgram;
  }
  for (const sGpuProgramBlock& b : prog->m_aBlocks) {
    // The program's own list drives the binding, so buffers in slots the shaders do not use cost
    // nothing and are not checked.
    const cGpuBuffer* cb = b.m_eStage == GPU_STAGE_VERTEX ? s.m_apVSConstantBuffers[b.m_nSlot] : s.m_apPSConstantBuffers[b.m_nSlot];
    if (p.m_bValidation && (cb == nullptr || cb->m_Desc.m_nByteWidth < b.m_nBytes)) {
      Report(p, GPU_ERROR_CONSTANT_BUFFER_SMALL, s.m_pVS->DebugName());
    }
    const u32 point = b.m_eStage == GPU_STAGE_VERTEX ? b.m_nSlot : 14 + b.m_nSlot;
    // A slot without a buffer binds name 0, which removes the buffer an earlier draw may have left
    // at this point.
    const u32 name = cb ? cb->m_nGlName : 0;
    if (p.m_anBoundUniformBuffers[point] != name) {
      glBindBufferBase(GL_UNIFORM_BUFFER, point, name);
      p.m_anBoundUniformBuffers[point] = name;
    }
  }
  for (const sGpuProgramSampler& sm : prog->m_aSamplers) {
    const bool pixel = sm.m_eStage == GPU_STAGE_PIXEL;
    const cGpuShaderResourceView* view = pixel ? s.m_apPSResources[sm.m_nSlot] : s.m_apVSResources[sm.m_nSlot];
    // The sampler is taken from slot 0 of the stage, whichever slot the texture is in; the cache
    // is kept per unit nevertheless, because GL samplers are bound to units.
    const cGpuSamplerState* sampler = pixel ? s.m_apPSSamplers[0] : s.m_apVSSamplers[0];
    const u32 texture = (view && view->m_pTexture) ? view->m_pTexture->m_nGlName : p.m_nBlackTexture;
    const u32 samplerName = sampler ? sampler->m_nGlName : p.m_nDefaultSampler;
    if (p.m_anBoundTextures[sm.m_nUnit] != texture) {
      // The unit is selected only when its texture changes, and it stays selected afterwards. That
      // is why CreateTexture2D, which binds on whatever unit is active, has to mark the texture
      // cache as unknown.
      glActiveTexture(GL_TEXTURE0 + sm.m_nUnit);
      glBindTexture(GL_TEXTURE_2D, texture);
      p.m_anBoundTextures[sm.m_nUnit] = texture;
    }
    if (p.m_anBoundSamplers[sm.m_nUnit] != samplerName) {
      glBindSampler(sm.m_nUnit, samplerName);
      p.m_anBoundSamplers[sm.m_nUnit] = samplerName;
    }
  }
  // The layout is applied from (layout, vertex buffer, stride) at every draw.
  const cGpuInputLayout* l = s.m_pInputLayout;
  const cGpuBuffer* vb = s.m_apVertexBuffers[0];
  // Without a vertex buffer the layout is treated as absent, which disables the attributes and
  // leaves no pointer into an earlier buffer.
  const cGpuInputLayout* useLayout = vb ? l : nullptr;
  const u32 vbName = (useLayout && vb) ? vb->m_nGlName : 0;
  if (useLayout != p.m_pAppliedLayout || vbName != p.m_nAppliedVertexBuffer || s.m_anStrides[0] != p.m_nAppliedStride ||
      s.m_anOffsets[0] != p.m_nAppliedOffset) {
    u32 enabled = 0;
    if (useLayout) {
      // glVertexAttribPointer takes the buffer bound to GL_ARRAY_BUFFER at the time of the call,
      // so the binding has to come before the loop.
      glBindBuffer(GL_ARRAY_BUFFER, vbName);
      for (const sGpuLayoutElement& e : useLayout->m_aElements) {
        glVertexAttribPointer((GLuint)e.m_nLocation, (GLint)e.m_nComponents, GL_FLOAT, GL_FALSE,
                              (GLsizei)s.m_anStrides[0], (const void*)(uintptr_t)(s.m_anOffsets[0] + e.m_nByteOffset));
        // One bit per attribute location: POSITION and TEXCOORD together give 1 + 8 = 9.
        enabled |= 1u << e.m_nLocation;
      }
    }
    for (u32 loc = 0; loc < GPU_SEMANTIC_COUNT; ++loc) {
      const u32 bit = 1u << loc;
      // Compared with the mask of the last draw, so an attribute is switched only when it changes.
      // Disabling matters as much as enabling: an attribute left on would still read from its old
      // buffer.
      if ((enabled & bit) && !(p.m_nEnabledAttributes & bit)) glEnableVertexAttribArray(loc);
      if (!(enabled & bit) && (p.m_nEnabledAttributes & bit)) glDisableVertexAttribArray(loc);
    }
    p.m_nEnabledAttributes = enabled;
    p.m_pAppliedLayout = useLayout;
    p.m_nAppliedVertexBuffer = vbName;
    p.m_nAppliedStride = s.m_anStrides[0];
    p.m_nAppliedOffset = s.m_anOffsets[0];
  }
  const GLenum mode = GlTopology(s.m_eTopology);
  if (indexed) {
    // The index-buffer binding belongs to the one vertex array, which stays bound, so the
    // remembered name holds from draw to draw.
    if (p.m_nAppliedIndexBuffer != s.m_pIndexBuffer->m_nGlName) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.m_pIndexBuffer->m_nGlName);
      p.m_nAppliedIndexBuffer = s.m_pIndexBuffer->m_nGlName;
    }
    const u32 size = GpuFormatBytes(s.m_eIndexFormat);
    // The pointer argument is a byte offset into the index buffer: start 6 with 2-byte indices is
    // byte 12 past the bound offset. baseVertex is added by the GL to each index read.
    glDrawElementsBaseVertex(mode, (GLsizei)count, size == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                             (const void*)(uintptr_t)(s.m_nIndexOffset + start * size), baseVertex);
  } else {
    glDrawArrays(mode, (GLint)start, (GLsizei)count);
  }
  CheckGl(p, "Draw");
}

static bool DrawAllowed(sGpuDeviceInternals& p, bool indexed, u32 count, u32 start, i32 baseVertex) {
  const sGpuPipelineState& s = p.m_State;
  // Validation runs first and only reports. The tests after it decide whether the draw happens,
  // and they apply with validation on or off.
  if (p.m_bValidation) ValidateDraw(p, indexed, count, start, baseVertex);
  if (s.m_pVS == nullptr || s.m_pPS == nullptr) {
    if (p.m_bValidation) Report(p, GPU_ERROR_DRAW_NULL_SHADER, "Draw");
    return false;
  }
  // An empty draw, or one before any topology is set, is dropped without a report.
  if (count == 0 || s.m_eTopology == GPU_TOPOLOGY_UNDEFINED) return false;
  if (indexed && s.m_pIndexBuffer == nullptr) return false;
  // Never let the GL read past a buffer: such a draw is dropped.
  if (indexed) {
    const u32 size = GpuFormatBytes(s.m_eIndexFormat);
    if ((u64)s.m_nIndexOffset + (u64)(start + count) * size > s.m_pIndexBuffer->m_Desc.m_nByteWidth) return false;
  } else if (s.m_pInputLayout && s.m_apVertexBuffers[0]) {
    // The range is tested only when there are a layout and a buffer to read from; a shader that
    // fetches no vertices can be drawn with any count.
    const u64 end = (u64)s.m_anOffsets[0] + (u64)(start + count) * s.m_anStrides[0];
    if (end > s.m_apVertexBuffers[0]->m_Desc.m_nByteWidth) return false;
  }
  return true;
}

void cGpuDevice::Draw(u32 vertexCount, u32 startVertex) {
  sGpuDeviceInternals& p = *m_p;
  // Recorded before the draw is judged, so the record also holds draws that are then dropped. On
  // the recording backend nothing more happens once the checks are done.
  if (p.m_bRecording) Record(p, GPU_CALL_DRAW, vertexCount, startVertex, 0);
  if (!DrawAllowed(p, false, vertexCount, startVertex, 0)) return;
  if (p.m_eBackend == GPU_BACKEND_GL) GlDraw(p, false, vertexCount, startVertex, 0);
}

void cGpuDevice::Flush() {
  // Sends the queued commands on their way without waiting for them to finish.
  if (m_p->m_eBackend == GPU_BACKEND_GL) glFlush();
}

void cGpuDevice::DrawIndexed(u32 indexCount, u32 startIndex, i32 baseVertex) {
  sGpuDeviceInternals& p = *m_p;
  // The record keeps the index count, start and base vertex; unlike Draw, no vertex bytes are
  // copied for this kind.
  if (p.m_bRecording) Record(p, GPU_CALL_DRAW_INDEXED, indexCount, startIndex, baseVertex);
  if (!DrawAllowed(p, true, indexCount, startIndex, baseVertex)) return;
  if (p.m_eBackend == GPU_BACKEND_GL) GlDraw(p, true, indexCount, startIndex, baseVertex);
}

// Copies a rectangle between the top mips of two different textures of one format. It works on the
// textures directly and touches neither framebuffer nor texture bindings, so no cache has to be
// updated. Returns whether the copy was made, or recorded on the backend without a GL.
bool cGpuDevice::CopyTextureRegion(cGpuTexture2D* target, u32 targetX, u32 targetY, cGpuTexture2D* source,
                                   u32 sourceX, u32 sourceY, u32 width, u32 height) {
  sGpuDeviceInternals& p = *m_p;
  if (target == nullptr || source == nullptr) {
    Report(p, GPU_ERROR_NULL_ARGUMENT, "CopyTextureRegion");
    return false;
  }
  const sGpuTexture2DDesc& t = target->m_Desc;
  const sGpuTexture2DDesc& s = source->m_Desc;
  // Added in 64 bits, so a large offset plus a width cannot wrap round and appear to fit.
  const bool fits = (u64)targetX + width <= t.m_nWidth && (u64)targetY + height <= t.m_nHeight &&
                    (u64)sourceX + width <= s.m_nWidth && (u64)sourceY + height <= s.m_nHeight;
  if (target == source || t.m_eFormat != s.m_eFormat || !fits || t.m_eUsage == GPU_USAGE_STAGING ||
      s.m_eUsage == GPU_USAGE_STAGING) {
    Report(p, GPU_ERROR_BAD_DESCRIPTION, "CopyTextureRegion");
    return false;
  }
  // An empty rectangle counts as done, and is not recorded.
  if (width == 0 || height == 0) return true;
  if (p.m_eBackend == GPU_BACKEND_GL) {
    // Image copies are core in GL 4.3 and otherwise an extension. The test stands before the
    // recording, so a copy that this GL cannot do leaves no entry.
    static const bool s_bCopies = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
    if (!s_bCopies || target->m_nGlName == 0 || source->m_nGlName == 0) return false;
  }
  if (p.m_bRecording) {
    Record(p, GPU_CALL_COPY_TEXTURE_REGION, 0, 0, 0);
    sGpuRecordedCall& c = p.m_aCalls.back();
    c.m_pCopyTarget = target;
    c.m_pCopySource = source;
    const u32 box[6] = {targetX, targetY, sourceX, sourceY, width, height};
    std::memcpy(c.m_anCopyBox, box, sizeof(box));
  }
  if (p.m_eBackend != GPU_BACKEND_GL) return true;
  glCopyImageSubData(source->m_nGlName, GL_TEXTURE_2D, 0, (GLint)sourceX, (GLint)sourceY, 0, target->m_nGlName,
                     GL_TEXTURE_2D, 0, (GLint)targetX, (GLint)targetY, 0, (GLsizei)width, (GLsizei)height, 1);
  // The error is read directly and not through CheckGl, because the result is returned to the
  // caller and must be known with validation off too.
  const GLenum e = glGetError();
  if (e == GL_NO_ERROR) return true;
  char text[128];
  std::snprintf(text, sizeof(text), "CopyTextureRegion (GL error 0x%x)", e);
  Report(p, GPU_ERROR_GL, text);
  return false;
}

// Whether two views name the same picture (the same texture and mip, or both the back buffer).
static bool SameSurface(const cGpuView* a, const cGpuView* b) {
  // Null is never the same as anything, not even another null, so an empty slot cannot match. The
  // mip is compared as well, since two mips of one texture are separate attachments.
  if (a == nullptr || b == nullptr) return false;
  if (a->m_bBackBuffer || b->m_bBackBuffer) return a->m_bBackBuffer && b->m_bBackBuffer;
  return a->m_pTexture != nullptr && a->m_pTexture == b->m_pTexture && a->m_nMip == b->m_nMip;
}

// The framebuffer of the bound targets when the target to clear is one of them: a clear there leaves the
// GL on the framebuffer it draws into next, where a framebuffer made for the target alone would make a
// tiling rasteriser (llvmpipe) flush and start its work again for every clear. 0 when the bound targets
// do not hold it; *slot is its colour slot.
static u32 BoundFramebufferHolding(sGpuDeviceInternals& p, const cGpuRenderTargetView* colour,
                                   const cGpuDepthStencilView* depth, u32* slot) {
  const sGpuPipelineState& s = p.m_State;
  bool held = false;
  if (colour != nullptr) {
    for (u32 i = 0; i < GPU_RENDER_TARGET_SLOTS && !held; ++i)
      if (SameSurface(s.m_apRenderTargets[i], colour)) {
        held = true;
        *slot = i;
      }
  } else if (depth != nullptr) {
    // Only the depth slot can hold a depth view, so *slot is left as the caller set it.
    held = SameSurface(s.m_pDepthStencil, depth);
  }
  if (!held) return 0;
  // The framebuffer for the full set of targets, the same one GlDraw will ask for, so it is
  // usually in the cache or will be found there by the next draw.
  return GlFramebuffer(p, s.m_apRenderTargets, GPU_RENDER_TARGET_SLOTS, s.m_pDepthStencil);
}

// Clears the whole view whatever the viewport and pipeline state are. The target need not be
// bound: if it is, the bound framebuffer is used with the target's slot, otherwise one made for it
// alone with slot 0.
void cGpuDevice::ClearRenderTargetView(cGpuRenderTargetView* target, const f32 colour[4]) {
  sGpuDeviceInternals& p = *m_p;
  if (target == nullptr || colour == nullptr) {
    Report(p, GPU_ERROR_NULL_ARGUMENT, "ClearRenderTargetView");
    return;
  }
  if (p.m_bRecording) {
    Record(p, GPU_CALL_CLEAR_RENDER_TARGET, 0, 0, 0);
    p.m_aCalls.back().m_pClearTarget = target;
    std::memcpy(p.m_aCalls.back().m_afClearColour, colour, sizeof(f32) * 4);
  }
  if (p.m_eBackend != GPU_BACKEND_GL) return;
  u32 slot = 0;
  u32 fbo = target->m_bBackBuffer ? p.m_nBackBufferFramebuffer : BoundFramebufferHolding(p, target, nullptr, &slot);
  if (fbo == 0) {
    const cGpuRenderTargetView* one[1] = {target};
    fbo = GlFramebuffer(p, one, 1, nullptr);
    slot = 0;
  }
  // A result of 0 is the window for the back buffer; for a texture it means no framebuffer could
  // be made, and clearing would hit the window instead.
  if (fbo == 0 && !target->m_bBackBuffer) return;
  BindFramebuffer(p, fbo);
  // GL clears obey the colour mask, so the mask a blend state left behind is opened first; a
  // scissor test would limit the clear likewise.
  glColorMaski(slot, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  if (fbo != 0) {
    glClearBufferfv(GL_COLOR, (GLint)slot, colour);
  } else {
    // The window's framebuffer has the one colour buffer; Mesa's offscreen (EGL) surfaces ignore a
    // glClearBuffer there, a glClear reaches them.
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  p.m_bAppliedValid = false;  // the masks changed behind the states
  CheckGl(p, "ClearRenderTargetView");
}

void cGpuDevice::ClearDepthStencilView(cGpuDepthStencilView* target, u32 flags, f32 depth, u8 stencil) {
  sGpuDeviceInternals& p = *m_p;
  if (target == nullptr) {
    Report(p, GPU_ERROR_NULL_ARGUMENT, "ClearDepthStencilView");
    return;
  }
  if (p.m_bRecording) {
    Record(p, GPU_CALL_CLEAR_DEPTH_STENCIL, 0, 0, 0);
    sGpuRecordedCall& c = p.m_aCalls.back();
    c.m_pClearTarget = target;
    c.m_nClearFlags = flags;
    c.m_fClearDepth = depth;
    c.m_nClearStencil = stencil;
  }
  // The call is recorded even when the flags name neither depth nor stencil, but the GL is left
  // alone in that case.
  if (p.m_eBackend != GPU_BACKEND_GL || (flags & (GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL)) == 0) return;
  u32 slot = 0;
  u32 fbo = target->m_bBackBuffer ? p.m_nBackBufferFramebuffer : BoundFramebufferHolding(p, nullptr, target, &slot);
  // With no colour targets the framebuffer is depth-only. For the back buffer this gives the
  // window's framebuffer again.
  if (fbo == 0) fbo = GlFramebuffer(p, nullptr, 0, target);
  if (fbo == 0 && !target->m_bBackBuffer) return;
  BindFramebuffer(p, fbo);
  // Clears obey the write masks, and a state that only tests depth would have left depth writing
  // off. The masks are opened here, and m_bAppliedValid is taken back below so that the next draw
  // restores its own.
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glDisable(GL_SCISSOR_TEST);
  if (fbo == 0) {
    // As for the window's colour: glClear, which every surface takes.
    glClearDepthf(depth);
    glClearStencil(stencil);
    glClear(((flags & GPU_CLEAR_DEPTH) ? GL_DEPTH_BUFFER_BIT : 0) | ((flags & GPU_CLEAR_STENCIL) ? GL_STENCIL_BUFFER_BIT : 0));
  } else if ((flags & GPU_CLEAR_DEPTH) && (flags & GPU_CLEAR_STENCIL)) {
    // Both parts in one call, since they share one packed 24 + 8 bit attachment; the branches
    // after this clear one part and keep the other.
    glClearBufferfi(GL_DEPTH_STENCIL, 0, depth, stencil);
  } else if (flags & GPU_CLEAR_DEPTH) {
    glClearBufferfv(GL_DEPTH, 0, &depth);
  } else {
    const GLint s = stencil;
    glClearBufferiv(GL_STENCIL, 0, &s);
  }
  p.m_bAppliedValid = false;
  CheckGl(p, "ClearDepthStencilView");
}

// Copies a rectangle of a colour target into out as tightly packed RGBA bytes, the top row first,
// so out must hold width * height * 4 bytes. It works on the GL backend and returns false
// elsewhere, for other formats, for a rectangle outside the target, or when the GL reports an
// error.
bool cGpuDevice::ReadPixels(cGpuRenderTargetView* target, u32 x, u32 y, u32 width, u32 height, u8* out) {
  sGpuDeviceInternals& p = *m_p;
  if (p.m_eBackend != GPU_BACKEND_GL || target == nullptr || out == nullptr) return false;
  if (target->m_eFormat != GPU_FORMAT_R8G8B8A8_UNORM) return false;
  const u32 tw = target->m_bBackBuffer ? p.m_nBackBufferWidth : target->m_nWidth;
  const u32 th = target->m_bBackBuffer ? p.m_nBackBufferHeight : target->m_nHeight;
  if (x + width > tw || y + height > th) return false;
  const cGpuRenderTargetView* one[1] = {target};
  // The framebuffer is built from the view, so the mip the view names is the one read. For the
  // back buffer it is the shell's framebuffer, possibly 0.
  const u32 fbo = GlFramebuffer(p, one, 1, nullptr);
  BindFramebuffer(p, fbo);
  // Without this the GL would pad rows to 4 bytes by default; RGBA rows are multiples of 4
  // already, but other pack settings in the context could differ.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (fbo != 0) {
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Row 0 of a target is its top row, so rows come out top first.
    glReadPixels((GLint)x, (GLint)y, (GLsizei)width, (GLsizei)height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return glGetError() == GL_NO_ERROR;
  }
  // The window's framebuffer: the buffer drawn into, its rows counted from the bottom, turned top first.
  GLint drawn = GL_BACK;
  glGetIntegerv(GL_DRAW_BUFFER, &drawn);
  glReadBuffer((GLenum)drawn);
  // y counts from the top for the caller and from the bottom in the window: 100 rows at y 0 of a
  // 720 high window start at 620.
  glReadPixels((GLint)x, (GLint)(th - y - height), (GLsizei)width, (GLsizei)height, GL_RGBA, GL_UNSIGNED_BYTE, out);
  const size_t row = (size_t)width * 4;
  std::vector<u8> swap(row);
  // Swaps rows from both ends towards the middle; with 3 rows, 0 and 2 change places and 1 stays.
  // A height of 0 sets bottom to 0, so the loop does not run and height - 1 cannot wrap.
  for (size_t top = 0, bottom = height > 0 ? height - 1 : 0; top < bottom; ++top, --bottom) {
    std::memcpy(swap.data(), out + top * row, row);
    std::memcpy(out + top * row, out + bottom * row, row);
    std::memcpy(out + bottom * row, swap.data(), row);
  }
  return glGetError() == GL_NO_ERROR;
}
