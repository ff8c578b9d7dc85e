// Rendering one close-up: a daylight-tinted backdrop, the globe around the target, the strength frame
// in the owner's flag, the formation's models or the facility's mesh, then the copy of the cell-sized
// picture into the close-up's atlas cell.
#include <cmath>
#include <cstring>

#include "core/vec3.h"
#include "render/buffer_rings.h"
#include "render/camera_control.h"
#include "render/globe_surface.h"
#include "render/render_states.h"
#include "render/shader_binders.h"
#include "render/shader_library.h"
#include "render/sky.h"
#include "view/flag_sheet.h"
#include "view/formations.h"
#include "view/meshes.h"
#include "view/mini_renders.h"
#include "view/models.h"
#include "view/tiles.h"
#include "world/calendar.h"
#include "world/facilities.h"
#include "world/unit_types.h"
#include "world/units.h"

namespace {

// Both are indices into cRenderStates::m_apSRViews, so they must follow the order in which that
// array is filled.
constexpr i32 kTextureWhite = 0, kTextureFlagsSheet = 35;
const f32 kFrameInnerAlpha[8] = {0, 0, 0, 0.1f, 0.2f, 0.6f, 0.6f, 0.6f};
const f32 kFrameOuterAlpha[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.6f, 0.7f, 0.7f, 0.7f};
const f32 kNoBlendFactor[4] = {0, 0, 0, 0};
// Capacity of the matrix array in RenderToTemp, passed on to ComputeFormationInstances as its
// limit.
constexpr u32 kMaxInstances = 100;

void SetSprite(cSpriteVertex& v, f32 x, f32 y, f32 z, const f32 c[4], f32 u, f32 t) {
  v.m_vPosition[0] = x;
  v.m_vPosition[1] = y;
  v.m_vPosition[2] = z;
  std::memcpy(v.m_vColour, c, 16);
  v.m_vTexCoord[0] = u;
  v.m_vTexCoord[1] = t;
  v.m_fMountainMult = 0.0f;
}

// The quad over the viewport; the texture's u runs from u0 to u1 across it.
void DrawQuadWithShader(const f32 colour[4], cGpuShaderResourceView* texture, bool copyShader, f32 u0 = 0.0f,
                        f32 u1 = 1.0f) {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  cGpuBuffer* vb = g_vbQuadRing.GetNext();
  void* p = MapRingBuffer(vb);
  if (p == nullptr) return;
  const f32 corners[6][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, -1, 1, 1}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, 1, 0, 0}};
  // The two shaders read different vertex structures, so the stride has to come from the same
  // branch that fills the buffer.
  u32 stride;
  if (copyShader) {
    stride = SetShader_Copy();
    cColourVertex* v = static_cast<cColourVertex*>(p);
    for (int i = 0; i < 6; ++i) {
      v[i].m_vPosition[0] = corners[i][0];
      v[i].m_vPosition[1] = corners[i][1];
      v[i].m_vPosition[2] = 0.1f;
      std::memcpy(v[i].m_vColour, colour, 16);
      // Only this branch applies u0 and u1, which lets a copy pick one place out of a wider row.
      // The sprite branch below spans the whole texture.
      v[i].m_vTexCoord[0] = corners[i][2] > 0.5f ? u1 : u0;
      v[i].m_vTexCoord[1] = corners[i][3];
    }
  } else {
    stride = SetShader_Sprites();
    cSpriteVertex* v = static_cast<cSpriteVertex*>(p);
    for (int i = 0; i < 6; ++i) SetSprite(v[i], corners[i][0], corners[i][1], 0.1f, colour, corners[i][2], corners[i][3]);
  }
  UnmapRingBuffer(vb);
  const u32 offset = 0;
  dev->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
  dev->PSSetShaderResources(0, 1, &texture);
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  dev->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_NoZTest, 0);
  dev->OMSetBlendState(cRenderStates::m_pBlendStateNoAlpha, kNoBlendFactor, 0xFFFFFFFFu);
  dev->Draw(6, 0);
}

void Viewport(f32 x, f32 y, f32 w, f32 h) {
  sGpuViewport v;
  v.m_fTopLeftX = x;
  v.m_fTopLeftY = y;
  v.m_fWidth = w;
  v.m_fHeight = h;
  v.m_fMinDepth = 0;
  v.m_fMaxDepth = 1;
  cRenderStates::m_pDevice->RSSetViewports(1, &v);
}

// The left edge of place `slot` of the temporary row.
f32 TempSlotX(u32 slot) {
  // An out-of-range slot falls back to the first place. The others lie one cell width plus the gap
  // apart.
  if (slot >= MINI_RENDER_TEMP_SLOTS) slot = 0;
  return f32(slot * (u32(g_MiniRenderCellWidth) + MINI_RENDER_TEMP_GAP));
}

// Maps the zoom target to 0..7 for the alpha tables: -2 gives 0, 5 gives 7, and anything beyond is
// clamped so that the lookup stays in bounds.
i32 ZoomIndex() {
  const i32 z = g_iCameraZoomTarget + 2;
  return z < 0 ? 0 : (z > 7 ? 7 : z);
}

// The mesh of instance k of an army.
const cMesh* ArmyMesh(const cUnit* u, i32 k, u32 time) {
  if (u->m_nType != UNIT_INFANTRY) {
    const i32 m = IsValidUnitType(u->m_nType) ? g_aUnitTypes[u->m_nType].m_nModelIndex : -1;
    return m >= 0 && m < i32(MODEL_COUNT) ? &g_aModelMeshes[m] : nullptr;
  }
  i32 model;
  if (u->m_iBattle >= 0)
    model = k % 3 == 0 ? 33 : (k % 3 == 1 ? 17 + i32((time / 100) % 8) : 25 + i32((time / 200) % 8));
  else
    model = u->IsIdle(THREAD_SLOT_MAIN) ? 16 : 8 + i32((time / 100) % 8);
  return &g_aModelMeshes[model];
}

}  // namespace

void DrawMiniRenderBackdrop(const f32 colour[4], u32) {
  DrawQuadWithShader(colour, cRenderStates::m_apSRViews[kTextureWhite], false);
}

// Nine vertices (three triangles) of the frame between the outer points and their inner points.
void AddRingSegmentQuads(f32 x0, f32 y0, f32 x1, f32 y1, cSpriteVertex* buffer, i32* count, f32 a, f32 b, bool filled,
                         bool pulse, u32 time) {
  // Filled segments are white, so the flag keeps its colours. Unfilled ones are dark at 0.1, or
  // swing between 0.1 and 0.8 about every 1.9 seconds when pulsing.
  const f32 g = filled ? 1.0f : (pulse ? (std::sin(f32(time) * 0.0033333334f) + 1.0f) * 0.35f + 0.1f : 0.1f);
  const f32 e = filled ? a : 0.5f;
  const f32 l0 = std::sqrt(x0 * x0 + y0 * y0), l1 = std::sqrt(x1 * x1 + y1 * y1);
  // The inner points lie 0.4 from the centre towards each outer point. The length test avoids
  // dividing by zero for a point at the centre.
  const f32 q0x = l0 > 0 ? x0 * 0.4f / l0 : 0, q0y = l0 > 0 ? y0 * 0.4f / l0 : 0;
  const f32 q1x = l1 > 0 ? x1 * 0.4f / l1 : 0, q1y = l1 > 0 ? y1 * 0.4f / l1 : 0;
  const f32 ce[4] = {g, g, g, e};
  // Alpha grows with distance from the inner ring, so corners are denser than the middles of the
  // sides. With a = 0 and b = 0.4, a side's middle (length 1) gets 0.24 and a corner (length 1.41)
  // about 0.41.
  const f32 c0[4] = {g, g, g, e + (l0 - 0.4f) * b}, c1[4] = {g, g, g, e + (l1 - 0.4f) * b};
  cSpriteVertex* v = buffer + *count;
  // The first triangle closes the wedge to the centre; the other two form the band between inner
  // and outer points. Texture coordinates stay 0 here, because RenderToTemp derives them from the
  // positions afterwards.
  SetSprite(v[0], q0x, q0y, 1, ce, 0, 0);
  SetSprite(v[1], q1x, q1y, 1, ce, 0, 0);
  SetSprite(v[2], 0, 0, 1, ce, 0, 0);
  SetSprite(v[3], x0, y0, 1, c0, 0, 0);
  SetSprite(v[4], x1, y1, 1, c1, 0, 0);
  SetSprite(v[5], q0x, q0y, 1, ce, 0, 0);
  SetSprite(v[6], q0x, q0y, 1, ce, 0, 0);
  SetSprite(v[7], x1, y1, 1, c1, 0, 0);
  SetSprite(v[8], q1x, q1y, 1, ce, 0, 0);
  *count += 9;
}

// Each segment stands for an eighth of the strength, beginning at start. It is drawn filled,
// unfilled, or split at the point the strength reaches; onlyRemaining leaves out the filled part.
void DrawRingSegment(f32 x0, f32 y0, f32 x1, f32 y1, cSpriteVertex* buffer, i32* count, f32 a, f32 b, f32 progress,
                     f32 start, bool pulse, bool onlyRemaining, u32 time) {
  if (progress >= start + 0.125f) {
    if (!onlyRemaining) AddRingSegmentQuads(x0, y0, x1, y1, buffer, count, a, b, true, pulse, time);
  } else if (progress <= start) {
    AddRingSegmentQuads(x0, y0, x1, y1, buffer, count, a, b, false, pulse, time);
  } else {
    // Multiplying by 8 turns the remainder into a fraction of the segment. Strength 0.3 in the
    // segment starting at 0.25 gives f = 0.4, so the side from (1, 0) to (1, -1) is split at (1,
    // -0.4).
    const f32 f = (progress - start) * 8.0f;
    const f32 mx = x0 + (x1 - x0) * f, my = y0 + (y1 - y0) * f;
    if (!onlyRemaining) AddRingSegmentQuads(x0, y0, mx, my, buffer, count, a, b, true, pulse, time);
    AddRingSegmentQuads(mx, my, x1, y1, buffer, count, a, b, false, pulse, time);
  }
}

void cMiniRender::RenderToSheet(u32 time) {
  LandPendingMiniRenders();  // the temporary row's first place may hold a picture on its way
  RenderToTemp(time, 0);
  CopyTempToSheet(0);
}

// Renders into one place of the temporary row and leaves the atlas alone; CopyTempToSheet must
// follow with the same slot. Without a device or camera it returns early and m_nLastRender stays
// unchanged.
void cMiniRender::RenderToTemp(u32 time, u32 slot) {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  cMiniRenderCam* cam = m_pCamera;
  if (dev == nullptr || cam == nullptr) return;
  // Game-scaled seconds since the last rendering; a clock set back counts 0, a long pause at most 8 s.
  const i32 elapsed = i32(time - m_nLastRender);
  // For example, 100 ms at a time scale of 2 gives 0.2 s.
  f32 dt = elapsed > 0 ? f32(elapsed) * g_Calendar.m_fTimeScale * 0.001f : 0.0f;
  if (dt > 8.0f) dt = 8.0f;
  // The temporary texture may still be bound for reading, and it must not be sampled while it is
  // the render target.
  cGpuShaderResourceView* none = nullptr;
  dev->PSSetShaderResources(0, 1, &none);
  cGpuRenderTargetView* temp = cMiniRenderSheets::m_pRTV_TempRender;
  dev->OMSetRenderTargets(1, &temp, cMiniRenderSheets::m_pDSV_TempRender);
  Viewport(TempSlotX(slot), 0, f32(g_MiniRenderCellWidth), f32(g_MiniRenderCellHeight));
  dev->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  // A fixed unit without a facility is lit by a constant sun angle instead of the calendar's. This
  // changes globals, so every path from here on must reach the restore near the end.
  const bool preview = m_nFacilityType < 0 && m_pFixedUnit != nullptr;
  const f32 savedOverride = g_fSunAngleOverride;
  if (preview) {
    g_fSunAngleOverride = 3.14159265f / 2.0f - 0.2f;
    SetSunDirectionFromAngle(g_fSunAngleOverride, g_vSunDirection);
  }
  f32 backdrop[4];
  GetSunlitColour(m_vTarget[0], m_vTarget[1], m_vTarget[2], backdrop);
  backdrop[3] = 1.0f;
  // The quad covers only this slot's viewport, so pictures waiting in other places of the row keep
  // their colours. It also has to come before the globe, since it overwrites the whole cell.
  DrawMiniRenderBackdrop(backdrop, time);
  dev->ClearDepthStencilView(cMiniRenderSheets::m_pDSV_TempRender, GPU_CLEAR_DEPTH, 1.0f, 0);
  RenderGlobeSurface(THREAD_SLOT_MAIN, cam, m_vTarget, true);
  // Set again because the globe pass ran in between and may have left another rasteriser state.
  dev->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  // A facility takes precedence over any unit. A type beyond the table still gets backdrop and
  // globe, but no mesh.
  if (m_nFacilityType >= 0) {
    f32 m[16];
    const f32 zero[3] = {0, 0, 0};
    BuildScaledFrameMatrix(m, MODEL_UNIT, m_vAxis, zero, zero, m_vTarget, 400.0f);
    SetupUnitsMeshPass(m_vTarget, true);
    if (m_nFacilityType < i32(FACILITY_TYPE_COUNT)) DrawMesh(m, cam, &g_aFacilityTypeMeshes[m_nFacilityType], 1.0f);
  } else {
    cUnit* shown = GetShownUnit();
    // The frame goes over the globe without a depth test and before the models, which therefore
    // appear on top of it. Panel views go without it.
    if (shown != nullptr && !(m_nFlags & FLAG_PANEL_VIEW)) {
      // The strength frame: eight segments clockwise from the top centre over the owner's flag.
      cGpuBuffer* vb = g_vbMidRing.GetNext();
      cSpriteVertex* v = static_cast<cSpriteVertex*>(MapRingBuffer(vb));
      if (v != nullptr) {
        const f32 a = kFrameInnerAlpha[ZoomIndex()], b = (kFrameOuterAlpha[ZoomIndex()] - a) * 0.8f;
        const bool pulse = shown->IsUnderRepair(THREAD_SLOT_MAIN);
        const f32 seg[8][4] = {{0, 1, 1, 1}, {1, 1, 1, 0}, {1, 0, 1, -1}, {1, -1, 0, -1},
                               {0, -1, -1, -1}, {-1, -1, -1, 0}, {-1, 0, -1, 1}, {-1, 1, 0, 1}};
        // At most one segment can be split, so n reaches no more than 7 * 9 + 18 = 81 vertices.
        i32 n = 0;
        for (int s = 0; s < 8; ++s)
          DrawRingSegment(seg[s][0], seg[s][1], seg[s][2], seg[s][3], v, &n, a, b, shown->m_fStrength, 0.125f * f32(s),
                          pulse, false, time);
        const i32 flag = GetPlayerFlagPicture(shown->m_nOwner);
        for (i32 i = 0; i < n; ++i) {
          // Turns clip positions into picture coordinates with the origin at the top left: (1, 1)
          // becomes u = 1, t = 0. GetFlagSheetCellUV then moves them into the flag's cell in
          // place, so this has to happen while the buffer is still mapped.
          f32 u = (v[i].m_vPosition[0] + 1) / 2, t = (1 - v[i].m_vPosition[1]) / 2;
          GetFlagSheetCellUV(flag, &u, &t);
          v[i].m_vTexCoord[0] = u;
          v[i].m_vTexCoord[1] = t;
        }
        UnmapRingBuffer(vb);
        const u32 stride = SetShader_Sprites(), offset = 0;
        dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
        dev->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_NoZTest, 0);
        dev->OMSetBlendState(cRenderStates::m_pBlendStateWithAlpha, kNoBlendFactor, 0xFFFFFFFFu);
        dev->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        cGpuShaderResourceView* sheet = cRenderStates::m_apSRViews[kTextureFlagsSheet];
        dev->PSSetShaderResources(0, 1, &sheet);
        dev->Draw(u32(n), 0);
      }
    }
    for (i32 h = 0; h < (m_nHandles > 0 ? m_nHandles : 1); ++h) {
      // Without a fixed unit only the entry m_iCurrent is drawn, and the break at the end of the
      // body stops the loop after it.
      if (m_pFixedUnit == nullptr && h != m_iCurrent) continue;
      cUnit* u = GetShownUnit();
      if (u == nullptr) break;
      const cModelFrame& f = UpdateModelFrame(u);
      f32 offset[3];
      Sub3(f.position, m_vTarget, offset);
      // Static, so the 6400 bytes stay off the stack. Each pass overwrites them, so this must not
      // run on two threads at once.
      static f32 matrices[kMaxInstances][16];
      const i32 n = ComputeFormationInstances(this, time, u, offset, f.heading, m_vTarget, matrices, kMaxInstances, true);
      SetupUnitsMeshPass(f.position, false);
      if (u->m_nType == UNIT_INFANTRY && u->m_iBattle >= 0)
        for (int j = 0; j < 3; ++j) {
          // Running and crawling distances add up separately, at 8 and 2 units per game-scaled
          // second: dt = 0.5 adds 4 and 1 times the heading.
          m_vRunAdvance[j] += f.heading[j] * dt * 8.0f;
          m_vCrawlAdvance[j] += f.heading[j] * dt * 2.0f;
        }
      const f32 fraction = u->m_nType == UNIT_INFANTRY ? InfantrySquadDrawFraction(u->m_fStrength) : 1.0f;
      for (i32 k = 0; k < n; ++k) {
        const cMesh* mesh = ArmyMesh(u, k, time);
        if (mesh == nullptr) continue;
        // Elements 12 to 14 hold the matrix's translation, which serves as the centre of the
        // culling sphere.
        const f32 centre[3] = {matrices[k][12], matrices[k][13], matrices[k][14]};
        if (!cam->IsSphereInFrustum(centre, mesh->m_fRadius * MODEL_UNIT)) continue;
        DrawMesh(matrices[k], cam, mesh, fraction);
      }
      if (m_pFixedUnit == nullptr) break;
    }
  }
  // Comes after the models, so that particles lie over them. This call also moves and ages the
  // particles, so they stand still while the close-up isn't rendered.
  DrawDamageParticles(dt, time);
  // Zero on the night side. It must be computed before the preview sun is undone below.
  m_fSunlight = Dot3(m_vTarget, g_vSunDirection) > 0 ? Dot3(m_vTarget, g_vSunDirection) : 0.0f;
  if (preview) {
    g_fSunAngleOverride = savedOverride;
    // A negative saved override means that none was in force, so the direction goes back to the
    // calendar angle.
    SetSunDirectionFromAngle(savedOverride >= 0 ? savedOverride : g_fSunAngle, g_vSunDirection);
  }
  SetViewportToBackBuffer();
  m_nLastRender = time;
  m_bRendered = 1;
}

void cMiniRender::CopyTempToSheet(u32 slot) const {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  cGpuRenderTargetView* sheet = cMiniRenderSheets::m_aSheets[m_iSheet].m_pRTV;
  if (dev == nullptr || sheet == nullptr || m_pCamera == nullptr || cMiniRenderSheets::m_pTexture_TempRender == nullptr)
    return;
  // The cell coordinates are fractions of an atlas ten cells wide and high. With a cell width of
  // 128, u = 0.3 gives 384; lround below absorbs the float error of such products.
  const f32 cellX = f32(g_MiniRenderCellWidth) * 10 * m_afCellU[m_iCell];
  const f32 cellY = f32(g_MiniRenderCellHeight) * 10 * m_afCellV[m_iCell];
  // Texel for texel where the GL can: the atlas then never becomes a render target, and the software
  // rasteriser does not make every later draw that samples it wait for all the work queued before.
  if (dev->CopyTextureRegion(cMiniRenderSheets::m_aSheets[m_iSheet].m_pTexture, u32(std::lround(cellX)),
                             u32(std::lround(cellY)), cMiniRenderSheets::m_pTexture_TempRender,
                             u32(std::lround(TempSlotX(slot))), 0, u32(g_MiniRenderCellWidth),
                             u32(g_MiniRenderCellHeight)))
    return;
  // Fallback when the region copy is refused: draw the slot as a quad into the atlas cell, with u
  // limited to the slot's share of the row.
  Viewport(cellX, cellY, f32(g_MiniRenderCellWidth), f32(g_MiniRenderCellHeight));
  dev->OMSetRenderTargets(1, &sheet, nullptr);
  dev->IASetInputLayout(cRenderStates::m_pInputLayoutColour);
  const f32 white[4] = {1, 1, 1, 1};
  const f32 rowWidth = f32(cMiniRenderSheets::m_pTexture_TempRender->m_Desc.m_nWidth);
  const f32 x = TempSlotX(slot);
  DrawQuadWithShader(white, cMiniRenderSheets::m_pSRV_TempRender, true, x / rowWidth,
                     (x + f32(g_MiniRenderCellWidth)) / rowWidth);
  // Unbinds the temporary texture so that it can become a render target again for the next
  // picture.
  cGpuShaderResourceView* none = nullptr;
  dev->PSSetShaderResources(0, 1, &none);
  SetViewportToBackBuffer();
}
