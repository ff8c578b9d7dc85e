// The tile batches: up to 16 army or facility tiles in one draw of a prefix of a 16-copy plate mesh,
// with per-tile transforms and parameters in two constant buffers the tile shaders index by copy.
#include <cmath>
#include <cstring>

#include "core/clocks.h"
#include "core/vec3.h"
#include "render/buffer_rings.h"
#include "render/cameras.h"
#include "render/colours.h"
#include "render/render_states.h"
#include "render/screen_passes.h"
#include "render/shader_binders.h"
#include "render/sky.h"
#include "view/mini_renders.h"
#include "view/tiles.h"
#include "view/view_links.h"
#include "world/facilities.h"
#include "world/units.h"

namespace {

constexpr i32 kTextureOutline1 = 11, kTextureOutline2 = 12, kTextureFlagsSheet = 35;
constexpr u32 kTiles = 16;

void Transpose(const f32 m[16], f32* out) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[j * 4 + i] = m[i * 4 + j];
}

// The matrix M of a tile (rows 2 side, 2 third, 2 normal, 400 p) and the raised glow factor.
struct sTileFrame {
  f32 m[16];
  f32 scale;
};
sTileFrame TileFrame(i32 slot, const cUnit* army, const cFacility* facility) {
  const cEntity* e = army != nullptr ? static_cast<const cEntity*>(army) : facility;
  f32 p[3], n[3], s[3], t[3];
  Copy3(p, e->m_afPosition);
  sTileFrame f;
  ComputeTileFrame(slot, army, facility, true, p, n, s, t, &f.scale);
  for (int j = 0; j < 3; ++j) {
    f.m[j] = 2 * s[j];
    f.m[4 + j] = 2 * t[j];
    f.m[8 + j] = 2 * n[j];
    f.m[12 + j] = 400 * p[j];
  }
  f.m[3] = f.m[7] = f.m[11] = 0;
  f.m[15] = 1;
  return f;
}

void WriteMatrices(f32* instances, u32 n, const f32 m[16]) {
  f32 wvp[16], normal[16];
  MultiplyMatrices(g_pGlobeCam->viewProjection, m, wvp);
  Transpose(wvp, instances + 16 * n);
  BuildMeshNormalMatrix(m, normal);
  Transpose(normal, instances + 256 + 16 * n);
}

// The glow step of a tile: returns whether the tile glows as highlighted (its weights become (1, 0)).
// An army's glow raises the matrix in place (its tile and shadow are drawn raised too).
bool GlowStep(cEntity* e, u32* flashUntil, u8 tint, bool facility, bool flashes, f32 overlapAlpha, f32 raise,
              f32 m[16]) {
  bool flash = false;
  if (flashes && *flashUntil != 0) {
    if (g_GameClock.timeMs < *flashUntil)
      flash = ((g_RealClock.frameCount / 3) % 2) == 1;
    else
      *flashUntil = 0;
  }
  const bool highlighted = (e->m_nFlagsA & ENTITY_A_HIGHLIGHT) != 0;
  // A flashing tile gets no glow at all on its dark frames.
  if (flashes && *flashUntil != 0 && !flash) return false;
  if (!highlighted && tint == 0 && !flash) return false;
  f32 c[4] = {0, 0, 0, 1};
  if (highlighted) Copy3(c, g_vFlickerGreen), c[3] = g_vFlickerGreen[3];
  if (tint != 0 && view_links::IsBlinkPhaseOn()) GetTintColourByIndex(c, tint);
  if (flash) {
    const f32 pink[4] = {1, facility ? 0.7f : 0.3f, facility ? 0.7f : 0.3f, 1};
    std::memcpy(c, pink, sizeof(pink));
  }
  f32 k = g_fFlicker * 0.2f + 0.4f;
  if (!view_links::IsDiplomacyTabShowingOtherPlayer()) k *= 1.0f - g_fScreenDim;
  for (f32& ch : c) ch *= k * (facility ? 1.0f : overlapAlpha);
  if (facility) {
    f32 g[16];
    std::memcpy(g, m, sizeof(g));
    for (int j = 12; j < 15; ++j) g[j] *= 1.0002f;
    QueueTileGlow(c, g, true);
  } else {
    for (int j = 12; j < 15; ++j) m[j] *= raise;
    QueueTileGlow(c, m, false);
  }
  return highlighted;
}

void BindAndDraw(cGpuBuffer* instances, cGpuBuffer* params, const cMesh& mesh, u32 n, cGpuShaderResourceView* const* views,
                 u32 viewCount) {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  // The parameters go to the vertex shader too, which passes each tile's on to its pixels.
  cGpuBuffer* const vs[2] = {instances, params};
  dev->VSSetConstantBuffers(0, 2, vs);
  dev->PSSetConstantBuffers(0, 1, &params);
  const u32 stride = sizeof(cMeshVertex), offset = 0;
  cGpuBuffer* vb = mesh.m_pVertexBuffer;
  dev->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
  dev->IASetIndexBuffer(mesh.m_pIndexBuffer, GPU_FORMAT_R32_UINT, 0);
  cGpuShaderResourceView* slots[15] = {};
  for (u32 i = 0; i < viewCount && i < 15; ++i) slots[i] = views[i];
  dev->PSSetShaderResources(0, 15, slots);
  dev->DrawIndexed(mesh.m_nIndexCount * n / kTiles, 0, 0);
}

bool Ready(const cMesh& mesh) {
  return cRenderStates::m_pDevice != nullptr && g_pGlobeCam != nullptr && mesh.m_pVertexBuffer != nullptr;
}

// Maps a batch's instance and parameter buffers and clears them; false, with neither left mapped,
// when one cannot be mapped.
bool MapBatchBuffers(cGpuBuffer* ib, cGpuBuffer* pb, u32 instBytes, u32 parBytes, f32** inst, f32** par) {
  *inst = static_cast<f32*>(MapRingBuffer(ib));
  *par = static_cast<f32*>(MapRingBuffer(pb));
  if (*inst == nullptr || *par == nullptr) {
    if (*inst != nullptr) UnmapRingBuffer(ib);
    if (*par != nullptr) UnmapRingBuffer(pb);
    return false;
  }
  std::memset(*inst, 0, instBytes);
  std::memset(*par, 0, parBytes);
  return true;
}

}  // namespace

void GetTileStrengthColour(f32 factor, u32 timeMs, f32 out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  if (factor > 1.0f) {
    out[3] = 0.8f;
  } else if (factor < 1.0f) {
    const f32 t = (std::sin(f32(timeMs) * 0.0031415927f) + 1.0f) / 2.0f;
    const f32 black[4] = {0, 0, 0, 1}, orange[4] = {1, 0.6f, 0.3f, 1};
    LerpColour(out, black, orange, t);
    out[3] = 0.8f;
  }
}

void RenderTilesFlagOnlyBatch(i32 slot, i32 count, cUnit* const* units, const f32* alphas) {
  const cMesh& mesh = g_aTileMeshes[TILE_MESH_PLATE_SET];
  if (count <= 0 || !Ready(mesh)) return;
  if (count > i32(kTiles)) count = kTiles;
  SetShader_TilesFlagOnlyBatch();
  cGpuBuffer* ib = g_cbTilesFlagOnlyInstances.GetNext();
  cGpuBuffer* pb = g_cbTilesFlagOnlyParams.GetNext();
  f32* inst = nullptr;
  f32* par = nullptr;
  if (!MapBatchBuffers(ib, pb, 2304, 528, &inst, &par)) return;
  Copy3(par + 128, g_vSunDirection);
  u32 n = 0;
  for (i32 i = 0; i < count; ++i) {
    cUnit* u = units[i];
    sTileFrame f = TileFrame(slot, u, nullptr);
    f32 wa = 0.4f, wb = 0.6f;
    if (GlowStep(u, &u->m_nFlashUntil, u->m_nHighlightKind, false, false, u->m_fTileAlpha, f.scale, f.m)) wa = 1, wb = 0;
    QueueTileShadow(u, f.m);
    WriteMatrices(inst, n, f.m);
    GetTileFlagCell(GetPlayerFlagPicture(u->m_nOwner), inst + 512 + 4 * n, inst + 513 + 4 * n, inst + 514 + 4 * n);
    GetTileStrengthColour(u->m_fCombatFactor, g_GameClock.timeMs, par + 4 * n);
    f32* t = par + 64 + 4 * n;
    t[1] = alphas[i];
    t[2] = wa;
    t[3] = wb;
    ++n;
  }
  UnmapRingBuffer(ib);
  UnmapRingBuffer(pb);
  cGpuShaderResourceView* views[2] = {cRenderStates::m_apSRViews[kTextureFlagsSheet],
                                      cRenderStates::m_apSRViews[kTextureOutline2]};
  BindAndDraw(ib, pb, mesh, n, views, 2);
}

bool IsTileCellCrossFading(f32 fade) { return fade > 0.0f && fade < 1.0f; }

f32 ShownTileCellU(f32 u, f32 fade) { return fade >= 1.0f ? u + 0.1f : u; }

void RenderTilesBatch(i32 slot, i32 count, cUnit* const* units, const f32* alphas) {
  const cMesh& mesh = g_aTileMeshes[TILE_MESH_PLATE_SET];
  if (count <= 0 || !Ready(mesh)) return;
  if (count > i32(kTiles)) count = kTiles;
  cGpuBuffer* ib = g_cbTilesBatchInstances.GetNext();
  cGpuBuffer* pb = g_cbTilesBatchParams.GetNext();
  f32* inst = nullptr;
  f32* par = nullptr;
  if (!MapBatchBuffers(ib, pb, 2304, 784, &inst, &par)) return;
  Copy3(par + 192, g_vSunDirection);
  u32 n = 0;
  cGpuShaderResourceView* atlas = nullptr;
  // The cells of the batch's close-ups are read after the loop: with none cross-fading, each tile's
  // cell origin becomes the one cell it shows and the batch takes the one-lookup shader.
  f32* cellU[kTiles];
  f32 fades[kTiles];
  bool crossFading = false;
  for (i32 i = 0; i < count; ++i) {
    cUnit* u = units[i];
    sTileFrame f = TileFrame(slot, u, nullptr);
    f32 wa = 0.6f, wb = 0.4f;
    if (GlowStep(u, &u->m_nFlashUntil, u->m_nHighlightKind, false, true, u->m_fTileAlpha, f.scale, f.m)) wa = 1, wb = 0;
    QueueTileShadow(u, f.m);
    const cMiniRender* view = static_cast<const cMiniRender*>(u->m_pMiniRender);
    cGpuShaderResourceView* a = nullptr;
    i32 atlasIndex = 0;
    f32 cu = 0, cv = 0, cw = 0, fade = 0;
    if (view == nullptr || !view->GetSheetCells(&a, &atlasIndex, &cu, &cv, &cw, &fade) || a == nullptr) continue;
    atlas = a;
    WriteMatrices(inst, n, f.m);
    f32* cell = inst + 512 + 4 * n;
    cell[0] = cu;
    cell[1] = cv;
    cell[2] = cw;
    cellU[n] = &cell[0];
    fades[n] = fade;
    crossFading = crossFading || IsTileCellCrossFading(fade);
    GetTileStrengthColour(u->m_fCombatFactor, g_GameClock.timeMs, par + 4 * n);
    f32* t = par + 64 + 4 * n;
    t[0] = fade;
    t[1] = alphas[i];
    t[2] = wa;
    t[3] = wb;
    GetTileDamageFlicker(u->m_nSeed, u->m_fStrength, u->m_iBattle, par + 128 + 4 * n, par + 129 + 4 * n,
                         par + 130 + 4 * n);
    ++n;
  }
  if (!crossFading)
    for (u32 k = 0; k < n; ++k) *cellU[k] = ShownTileCellU(*cellU[k], fades[k]);
  UnmapRingBuffer(ib);
  UnmapRingBuffer(pb);
  if (n == 0) return;
  if (crossFading)
    SetShader_TilesBatch();
  else
    SetShader_TilesBatchOneCell();
  cGpuShaderResourceView* views[2] = {atlas, cRenderStates::m_apSRViews[kTextureOutline2]};
  BindAndDraw(ib, pb, mesh, n, views, 2);
}

void RenderTilesFacilityBatch(i32 slot, i32 count, cFacility* const* facilities, const f32* alphas) {
  const cMesh& mesh = g_aTileMeshes[TILE_MESH_FACILITY_PLATE_SET];
  if (count <= 0 || !Ready(mesh)) return;
  if (count > i32(kTiles)) count = kTiles;
  SetShader_TilesFacilityBatch();
  cGpuBuffer* ib = g_cbTilesFacilityInstances.GetNext();
  cGpuBuffer* pb = g_cbTilesFacilityParams.GetNext();
  f32* inst = nullptr;
  f32* par = nullptr;
  if (!MapBatchBuffers(ib, pb, 2560, 1040, &inst, &par)) return;
  Copy3(par + 256, g_vSunDirection);
  u32 n = 0;
  cGpuShaderResourceView* atlas = nullptr;
  for (i32 i = 0; i < count; ++i) {
    cFacility* fac = facilities[i];
    sTileFrame f = TileFrame(slot, nullptr, fac);
    f32 wa = 0.6f, wb = 0.4f;
    if (GlowStep(fac, &fac->m_nFlashUntil, fac->m_nHighlightKind, true, true, 1.0f, f.scale, f.m)) wa = 1, wb = 0;
    const cMiniRender* view = static_cast<const cMiniRender*>(fac->m_pMiniRender);
    cGpuShaderResourceView* a = nullptr;
    i32 atlasIndex = 0;
    f32 cu = 0, cv = 0, cw = 0, fade = 0;
    if (view == nullptr || !view->GetSheetCells(&a, &atlasIndex, &cu, &cv, &cw, &fade) || a == nullptr) continue;
    atlas = a;
    // Every value of a tile goes to the written count (the flag cell too), so a skipped tile leaves no gap.
    WriteMatrices(inst, n, f.m);
    f32* cell = inst + 512 + 4 * n;
    cell[0] = cu;
    cell[1] = cv;
    cell[2] = cw;
    f32* flag = inst + 576 + 4 * n;
    GetTileFlagCell(GetPlayerFlagPicture(fac->m_nOwner), &flag[0], &flag[1], &flag[2]);
    flag[1] += 0.5f;
    f32* t = par + 64 + 4 * n;
    t[0] = fade;
    t[1] = alphas[i];
    t[2] = wa;
    t[3] = wb;
    f32* k = par + 128 + 4 * n;
    k[0] = fac->m_hParent != 0 ? 0.2f : 0.7f;
    k[1] = k[2] = k[3] = 1.0f;
    // A nuclear base with a missile ready, flying or exploding blinks; the missile states come with the
    // nuclear bases of the world, until then every base stays white.
    GetTileDamageFlicker(fac->m_nSeed, 1.0f, -1, par + 192 + 4 * n, par + 193 + 4 * n, par + 194 + 4 * n);
    ++n;
  }
  UnmapRingBuffer(ib);
  UnmapRingBuffer(pb);
  if (n == 0) return;
  cGpuShaderResourceView* views[3] = {atlas, cRenderStates::m_apSRViews[kTextureOutline1],
                                      cRenderStates::m_apSRViews[kTextureFlagsSheet]};
  BindAndDraw(ib, pb, mesh, n, views, 3);
}
