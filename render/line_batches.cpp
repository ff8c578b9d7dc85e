// Thin and thick lines of a frame in five fixed lists, and their draws.
#include "render/line_batches.h"

#include <cmath>
#include <cstring>

#include "render/buffer_rings.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/colours.h"
#include "render/render_draw_local.h"
#include "render/render_math_local.h"
#include "render/render_states.h"
#include "render/screen_passes.h"
#include "render/shader_binders.h"
#include "render/sky.h"

using namespace render_math;

// Multiplied into the widths of thick world lines when they are queued, so a change does not reach
// lines already in the list.
f32 g_fLineWidthScale = 1.0f;

namespace {
constexpr i32 kTextureWhitePixel = 0;
constexpr i32 kTextureShaft = 8;
constexpr i32 kTextureShaftOutlined = 9;
// Exactly one full draw of thick lines: LINES_PER_DRAW (128) times six vertices. Raising
// LINES_PER_DRAW without this would write past the mapped buffer.
constexpr u32 kLineBufferBytes = 30720;  // 768 vertices of 40 bytes

cThinLine g_ThinLines2D[THIN_LINE_CAPACITY];
u32 g_nThinLines2D = 0;
// One bank is filled while RenderThinLines draws the other; g_nThinLines3DBank names the one being
// filled.
cThinLine g_ThinLines3D[2][THIN_LINE_CAPACITY];
u32 g_anThinLines3D[2] = {0, 0};
u32 g_nThinLines3DBank = 0;
cThickLine g_ThickLines3D[THICK_LINES_3D_CAPACITY];
u32 g_nThickLines3D = 0;
cThickLine g_ThickLines2D[THICK_LINES_2D_CAPACITY];
u32 g_nThickLines2D = 0;
cThickLine g_OutlinedLines2D[OUTLINED_LINES_2D_CAPACITY];
u32 g_nOutlinedLines2D = 0;
cGpuBuffer* g_pLineVertexBuffer = nullptr;

// DrawLineBuffer passes a literal stride of 40 and the buffer size is counted from it, so a new
// field in the vertex has to change those too.
static_assert(sizeof(cLineVertex) == 40, "a line end is laid out as a sprite vertex");

void SetEnd(cLineVertex& v, f32 x, f32 y, f32 z, const f32 c[4], f32 u, f32 t) {
  Set3(v.position, x, y, z);
  std::memcpy(v.colour, c, sizeof(v.colour));
  v.uv[0] = u;
  v.uv[1] = t;
  v.extra = 0.0f;
}

// The exact float comparison holds because AddThinLine2D stores this same constant unchanged. The
// second end is not looked at.
bool IsScreenLine(const cThinLine& l) { return l.end[0].position[2] == kScreenLineZ; }

// Fills one constant block with two matrices: the transposed view-projection, then an identity,
// which is its own transpose and can be copied as it is.
void BindLineMatrices() {
  f32 m[32];
  Transpose4(g_mViewProjection, m);
  static const f32 kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(m + 16, kIdentity, sizeof(kIdentity));
  render_draw::BindConstants(g_cbLines.GetNext(), m, sizeof(m), GPU_STAGE_VERTEX, 0);
}

void DrawLineBuffer(u32 vertexCount, eGpuTopology topology) {
  if (vertexCount == 0 || g_pLineVertexBuffer == nullptr) return;
  cGpuDevice* dev = render_draw::Device();
  const u32 stride = 40, offset = 0;
  dev->IASetVertexBuffers(0, 1, &g_pLineVertexBuffer, &stride, &offset);
  dev->IASetPrimitiveTopology(topology);
  dev->Draw(vertexCount, 0);
}

// Discarding hands out fresh memory on each map, so draws already issued from this buffer keep
// their data. The old contents are gone, and a caller has to write each vertex it will draw. On
// null nothing is mapped and UnmapLineBuffer must not be called.
cLineVertex* MapLineBuffer() {
  if (g_pLineVertexBuffer == nullptr) return nullptr;
  sGpuMapped m;
  if (GpuFailed(render_draw::Device()->Map(g_pLineVertexBuffer, GPU_MAP_WRITE_DISCARD, &m))) return nullptr;
  return static_cast<cLineVertex*>(m.m_pData);
}
void UnmapLineBuffer() { render_draw::Device()->Unmap(g_pLineVertexBuffer); }

// Thin lines of one kind (screen or world) from one source, 128 to a draw.
void DrawThinSource(const cThinLine* lines, u32 count, bool screen) {
  // Non-null exactly while the buffer is mapped. Mapping waits for the first matching line, so a
  // source without any neither maps nor draws.
  cLineVertex* out = nullptr;
  u32 n = 0;
  for (u32 i = 0; i < count; ++i) {
    if (IsScreenLine(lines[i]) != screen) continue;
    if (out == nullptr) {
      out = MapLineBuffer();
      if (out == nullptr) return;
    }
    out[2 * n] = lines[i].end[0];
    out[2 * n + 1] = lines[i].end[1];
    // The marker z would put the line outside the clip range, so the copy gets 0. The stored line
    // keeps its marker and is still recognised when the world lines are picked out.
    if (screen) out[2 * n].position[2] = out[2 * n + 1].position[2] = 0.0f;
    if (++n == LINES_PER_DRAW) {
      UnmapLineBuffer();
      DrawLineBuffer(2 * n, GPU_TOPOLOGY_LINE_LIST);
      out = nullptr;
      n = 0;
    }
  }
  // Draws the rest, fewer than 128 lines; after an exact multiple of 128 the pointer is null and
  // nothing is left.
  if (out != nullptr) {
    UnmapLineBuffer();
    DrawLineBuffer(2 * n, GPU_TOPOLOGY_LINE_LIST);
  }
}

// Shared tail of the three thick lists; a full list ignores the line. The uv values set here are
// placeholders, as ExpandThickLine gives the corners their own.
void AppendThick(cThickLine* list, u32* count, u32 capacity, const f32 a[3], const f32 b[3], const f32 c0[4],
                 const f32 c1[4], f32 w0, f32 w1) {
  if (*count >= capacity) return;
  cThickLine& t = list[(*count)++];
  SetEnd(t.line.end[0], a[0], a[1], a[2], c0, 0.0f, 0.0f);
  SetEnd(t.line.end[1], b[0], b[1], b[2], c1, 1.0f, 1.0f);
  t.width0 = w0;
  t.width1 = w1;
}
}  // namespace

// Clears both banks of list 1 as well, which DiscardFrameLines leaves alone.
void ResetLineBatches() {
  g_nThinLines2D = 0;
  g_anThinLines3D[0] = g_anThinLines3D[1] = 0;
  g_nThinLines3DBank = 0;
  g_nThickLines3D = g_nThickLines2D = g_nOutlinedLines2D = 0;
}

void DiscardFrameLines() {
  g_nThinLines2D = 0;
  g_nThickLines3D = g_nThickLines2D = g_nOutlinedLines2D = 0;
}

void LineVertexBuffer_OnD3D10CreateDevice() {
  cGpuDevice* dev = render_draw::Device();
  // An existing buffer is kept, so a second call does not leak it.
  if (dev == nullptr || g_pLineVertexBuffer != nullptr) return;
  sGpuBufferDesc desc;
  desc.m_nByteWidth = kLineBufferBytes;
  // Dynamic usage with CPU write access is what allows the write-discard mapping in MapLineBuffer.
  desc.m_eUsage = GPU_USAGE_DYNAMIC;
  desc.m_nBindFlags = GPU_BIND_VERTEX_BUFFER;
  desc.m_nCpuAccess = GPU_CPU_ACCESS_WRITE;
  if (!GpuFailed(dev->CreateBuffer(desc, nullptr, &g_pLineVertexBuffer)) && g_pLineVertexBuffer != nullptr)
    g_pLineVertexBuffer->SetDebugName("g_pLineVertexBuffer");
}

void LineVertexBuffer_OnD3D10DestroyDevice() {
  if (g_pLineVertexBuffer != nullptr) g_pLineVertexBuffer->Release();
  // Cleared so that mapping and drawing turn into no-ops and a later create call makes a new
  // buffer.
  g_pLineVertexBuffer = nullptr;
}

// The slot counts as used at once and still holds old data, so the caller must fill both ends.
// Null means that the list is full or is neither 0 nor 1.
cThinLine* AllocThinLine(i32 list) {
  if (list == 0) return g_nThinLines2D < u32(THIN_LINE_CAPACITY) ? &g_ThinLines2D[g_nThinLines2D++] : nullptr;
  if (list == 1) {
    u32& n = g_anThinLines3D[g_nThinLines3DBank];
    return n < u32(THIN_LINE_CAPACITY) ? &g_ThinLines3D[g_nThinLines3DBank][n++] : nullptr;
  }
  return nullptr;
}

// Makes the bank just filled the drawn one and empties the other for new lines. With five lines in
// bank 0, a flip starts bank 1 at zero, and those five are drawn by each RenderThinLines until the
// next flip.
void FlipThinLines3DBank() {
  g_nThinLines3DBank ^= 1u;
  g_anThinLines3D[g_nThinLines3DBank] = 0;
}

void UpdateLineWidthScale() {
  const f32 z = g_fCameraZoom > 1.0f ? g_fCameraZoom : 1.0f;
  // A zoom scale of 5 gives 3 * sqrt(4) = 6. The root needs GetZoomScale to return at least 1, and
  // zooms under 1 are raised to 1 first.
  g_fLineWidthScale = 3.0f * std::sqrt(GetZoomScale(z) - 1.0f);
}

// Takes 0..1 screen coordinates with y down and stores clip coordinates. Either list may hold such
// lines beside world lines, since the marker z tells them apart at draw time.
void AddThinLine2D(f32 x0, f32 y0, f32 x1, f32 y1, const f32 colour0[4], const f32 colour1[4], i32 list) {
  cThinLine* l = AllocThinLine(list);
  if (l == nullptr) return;
  SetEnd(l->end[0], 2.0f * x0 - 1.0f, 1.0f - 2.0f * y0, kScreenLineZ, colour0, 0.0f, 0.0f);
  SetEnd(l->end[1], 2.0f * x1 - 1.0f, 1.0f - 2.0f * y1, kScreenLineZ, colour1, 1.0f, 1.0f);
}

// Positions are stored unchanged, so z0 must not equal kScreenLineZ or the line would be drawn as
// a screen line.
void AddThinLine3D(f32 x0, f32 y0, f32 z0, f32 x1, f32 y1, f32 z1, const f32 colour0[4], const f32 colour1[4],
                   i32 list) {
  cThinLine* l = AllocThinLine(list);
  if (l == nullptr) return;
  SetEnd(l->end[0], x0, y0, z0, colour0, 0.0f, 0.0f);
  SetEnd(l->end[1], x1, y1, z1, colour1, 1.0f, 1.0f);
}

void AddThinCross3D(f32 x, f32 y, f32 z, f32 h, const f32 colour[4], i32 list) {
  AddThinLine3D(x + h, y, z, x - h, y, z, colour, colour, list);
  AddThinLine3D(x, y - h, z, x, y + h, z, colour, colour, list);
  AddThinLine3D(x, y, z + h, x, y, z - h, colour, colour, list);
}

void AddThickLine3D(const f32 p0[3], const f32 p1[3], const f32 colour0[4], const f32 colour1[4], f32 width0,
                    f32 width1) {
  AppendThick(g_ThickLines3D, &g_nThickLines3D, THICK_LINES_3D_CAPACITY, p0, p1, colour0, colour1,
              width0 * g_fLineWidthScale, width1 * g_fLineWidthScale);
}

void AddThickLine2D(f32 x0, f32 y0, f32 x1, f32 y1, const f32 colour0[4], const f32 colour1[4], f32 width0,
                    f32 width1) {
  // Only the ends are converted to clip space; the widths are taken as clip-space half widths and,
  // unlike those of world lines, are not scaled by zoom.
  const f32 a[3] = {2.0f * x0 - 1.0f, 1.0f - 2.0f * y0, 0.0f}, b[3] = {2.0f * x1 - 1.0f, 1.0f - 2.0f * y1, 0.0f};
  AppendThick(g_ThickLines2D, &g_nThickLines2D, THICK_LINES_2D_CAPACITY, a, b, colour0, colour1, width0, width1);
}

void AddOutlinedLine2D(f32 x0, f32 y0, f32 x1, f32 y1, const f32 colour0[4], const f32 colour1[4], f32 width0,
                       f32 width1) {
  const f32 a[3] = {2.0f * x0 - 1.0f, 1.0f - 2.0f * y0, 0.0f}, b[3] = {2.0f * x1 - 1.0f, 1.0f - 2.0f * y1, 0.0f};
  AppendThick(g_OutlinedLines2D, &g_nOutlinedLines2D, OUTLINED_LINES_2D_CAPACITY, a, b, colour0, colour1, width0,
              width1);
}

// For a line from (0, 0) to (1, 0) with both side vectors (0, 0.1), A and C lie at y -0.1 with u
// 0, B and D at y 0.1 with u 1, and v runs from 0 to 1 along the line. colourScale also multiplies
// alpha.
void ExpandThickLine(const cThickLine& line, const f32 s0[3], const f32 s1[3], f32 colourScale, cLineVertex out[6]) {
  const cLineVertex& e0 = line.line.end[0];
  const cLineVertex& e1 = line.line.end[1];
  f32 c0[4], c1[4];
  for (int k = 0; k < 4; ++k) {
    c0[k] = e0.colour[k] * colourScale;
    c1[k] = e1.colour[k] * colourScale;
  }
  cLineVertex A, B, C, D;
  SetEnd(A, e0.position[0] - s0[0], e0.position[1] - s0[1], e0.position[2] - s0[2], c0, 0.0f, 0.0f);
  SetEnd(B, e0.position[0] + s0[0], e0.position[1] + s0[1], e0.position[2] + s0[2], c0, 1.0f, 0.0f);
  SetEnd(C, e1.position[0] - s1[0], e1.position[1] - s1[1], e1.position[2] - s1[2], c1, 0.0f, 1.0f);
  SetEnd(D, e1.position[0] + s1[0], e1.position[1] + s1[1], e1.position[2] + s1[2], c1, 1.0f, 1.0f);
  out[0] = A;
  out[1] = B;
  out[2] = C;
  out[3] = B;
  out[4] = D;
  out[5] = C;
}

// Sets shader and depth itself, but the caller must have chosen blend and texture. The records are
// only read, so one list can be drawn several times with different scales.
void DrawThickLineList(const cThickLine* records, u32 count, f32 widthScale, f32 colourScale) {
  if (count == 0 || !render_draw::Ready()) return;
  SetShader_Sprites();
  render_draw::SetDepth(render_draw::DEPTH_NONE);
  cLineVertex* out = nullptr;
  u32 n = 0;
  for (u32 i = 0; i < count; ++i) {
    const cThickLine& t = records[i];
    const f32* a = t.line.end[0].position;
    const f32* b = t.line.end[1].position;
    // The line's direction turned by 90 degrees: from (0, 0) to (1, 0) it gives (0, 1).
    f32 side[3] = {a[1] - b[1], b[0] - a[0], 0.0f};
    f32 s0[3] = {0, 0, 0}, s1[3] = {0, 0, 0};
    // A line without length has no direction; its side vectors stay zero and its triangles cover
    // no area.
    if (TryNormalise3(side)) {
      Scale3(side, t.width0 * widthScale, s0);
      Scale3(side, t.width1 * widthScale, s1);
    }
    if (out == nullptr) {
      out = MapLineBuffer();
      if (out == nullptr) return;
    }
    ExpandThickLine(t, s0, s1, colourScale, out + 6 * n);
    if (++n == LINES_PER_DRAW) {
      UnmapLineBuffer();
      DrawLineBuffer(6 * n, GPU_TOPOLOGY_TRIANGLE_LIST);
      out = nullptr;
      n = 0;
    }
  }
  if (out != nullptr) {
    UnmapLineBuffer();
    DrawLineBuffer(6 * n, GPU_TOPOLOGY_TRIANGLE_LIST);
  }
}

void RenderThinLines() {
  if (render_draw::Ready()) {
    BindLineMatrices();
    render_draw::SetBlend(render_draw::BLEND_ALPHA);
    render_draw::SetDefaultSampler();
    // The bank completed by the last flip, not the one now being filled.
    const cThinLine* other = g_ThinLines3D[g_nThinLines3DBank ^ 1u];
    const u32 otherCount = g_anThinLines3D[g_nThinLines3DBank ^ 1u];
    SetShader_Lines2d();
    render_draw::SetDepth(render_draw::DEPTH_NONE);
    render_draw::BindTexture(0, kTextureWhitePixel);
    DrawThinSource(g_ThinLines2D, g_nThinLines2D, true);
    DrawThinSource(other, otherCount, true);
    SetShader_Lines3d();
    render_draw::BindTexture(0, kTextureWhitePixel);
    DrawThinSource(g_ThinLines2D, g_nThinLines2D, false);
    DrawThinSource(other, otherCount, false);
  }
  // List 0 lasts one frame and is emptied even if it could not be drawn. The drawn bank of list 1
  // is kept; a flip empties it when its turn to be filled comes.
  g_nThinLines2D = 0;
}

// Draws the list as black, shifted shadows when alphaPass is set, otherwise as additive lines. The
// shadow pass has to come first, because the additive pass empties the list.
void RenderThickLines3D(bool alphaPass) {
  if (g_nThickLines3D > 0 && render_draw::Ready() && g_pGlobeCam != nullptr) {
    BindLineMatrices();
    render_draw::SetBlend(alphaPass ? render_draw::BLEND_ALPHA : render_draw::BLEND_ADDITIVE);
    render_draw::BindTexture(0, kTextureShaft);
    SetShader_Sprites3d();
    render_draw::SetDepth(render_draw::DEPTH_NONE);
    render_draw::Device()->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
    const f32* F = g_pGlobeCam->forward;
    cLineVertex* out = nullptr;
    u32 n = 0;
    for (u32 i = 0; i < g_nThickLines3D; ++i) {
      // Works on a copy, since the shadow changes to position and colour must not reach the record
      // that the additive pass draws later.
      cThickLine t = g_ThickLines3D[i];
      f32 widthFactor = 1.0f;
      if (alphaPass) {
        for (int e = 0; e < 2; ++e) {
          f32 fade;
          ApplySunShadowOffset(t.line.end[e].position, &fade);
          f32* c = t.line.end[e].colour;
          // Alpha 0.8 with a dim of 0.5 and a fade of 0.5 leaves 0.2.
          c[3] = c[3] * (1.0f - g_fScreenDim) * fade;
          c[0] = c[1] = c[2] = 0.0f;
        }
        widthFactor = 2.0f;
      }
      f32 d[3], N[3], s0[3] = {0, 0, 0}, s1[3] = {0, 0, 0};
      // Taken from the unshifted record, so a shadow widens in the same direction as its line.
      Sub3(g_ThickLines3D[i].line.end[0].position, g_ThickLines3D[i].line.end[1].position, d);
      // The side is perpendicular to both the line and the camera's forward vector, which turns
      // the ribbon towards the viewer. A line along the view direction gives a zero vector and so
      // no width.
      Cross3(d, F, N);
      if (TryNormalise3(N)) {
        Scale3(N, t.width0 * widthFactor, s0);
        Scale3(N, t.width1 * widthFactor, s1);
      }
      if (out == nullptr) {
        out = MapLineBuffer();
        // Leaves the loop instead of returning, so that the additive pass still empties the list
        // below.
        if (out == nullptr) break;
      }
      ExpandThickLine(t, s0, s1, 1.0f, out + 6 * n);
      if (++n == LINES_PER_DRAW) {
        UnmapLineBuffer();
        DrawLineBuffer(6 * n, GPU_TOPOLOGY_TRIANGLE_LIST);
        out = nullptr;
        n = 0;
      }
    }
    if (out != nullptr) {
      UnmapLineBuffer();
      DrawLineBuffer(6 * n, GPU_TOPOLOGY_TRIANGLE_LIST);
    }
  }
  if (!alphaPass) g_nThickLines3D = 0;
}

void RenderThickLines2D() {
  if (g_nThickLines2D > 0 && render_draw::Ready()) {
    render_draw::SetBlend(render_draw::BLEND_ADDITIVE);
    render_draw::BindTexture(0, kTextureShaft);
    DrawThickLineList(g_ThickLines2D, g_nThickLines2D, 1.0f, 1.0f);
  }
  g_nThickLines2D = 0;
}

void RenderOutlinedLines2D() {
  if (g_nOutlinedLines2D > 0 && render_draw::Ready()) {
    render_draw::SetDefaultSampler();
    render_draw::SetBlend(render_draw::BLEND_ALPHA);
    render_draw::BindTexture(0, kTextureShaftOutlined);
    DrawThickLineList(g_OutlinedLines2D, g_nOutlinedLines2D, 1.0f, 1.0f);
    render_draw::SetBlend(render_draw::BLEND_ADDITIVE);
    // Draws the same lines again as a faint halo five times as wide. With flicker and g_fScreenDim
    // both 1 the colours are scaled by 0.15; with g_fScreenDim at 0 the halo adds nothing.
    DrawThickLineList(g_OutlinedLines2D, g_nOutlinedLines2D, 5.0f, (g_fFlicker * 0.05f + 0.1f) * g_fScreenDim);
  }
  g_nOutlinedLines2D = 0;
}

u32 GetThinLineCount(i32 list) {
  if (list == 0) return g_nThinLines2D;
  // Counts the bank being filled, not the one RenderThinLines draws.
  if (list == 1) return g_anThinLines3D[g_nThinLines3DBank];
  return 0;
}
u32 GetThickLines3DCount() { return g_nThickLines3D; }
u32 GetThickLines2DCount() { return g_nThickLines2D; }
u32 GetOutlinedLines2DCount() { return g_nOutlinedLines2D; }
// Entries are valid up to GetThickLines3DCount, which is zero again after the additive pass.
const cThickLine* GetThickLines3D() { return g_ThickLines3D; }
