// The decorations of the tiles, queued while the tiles are drawn and drawn by their own passes: the
// outline glows of highlighted tiles, the soft shadows army tiles cast on the sunlit side, and the flag
// globes floating beside the cities.
#include <cmath>
#include <cstring>

#include "core/vec3.h"
#include "render/buffer_rings.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/render_states.h"
#include "render/shader_binders.h"
#include "render/sky.h"
#include "view/flag_sheet.h"
#include "view/meshes.h"
#include "view/tiles.h"
#include "world/facilities.h"
#include "world/units.h"

// Three fixed-size queues collect decorations while tiles are drawn, and one pass per queue turns
// the entries into draw calls and then empties that queue. The queue functions copy matrices and
// positions, so the caller's data need not outlive the call. Glows take one draw each, while
// shadows and flag globes are packed into constant buffers, up to sixteen quads or spheres a draw.
// The passes read the camera and zoom when they run, not when an entry was queued.
cTileGlow g_aTileGlowQueue[TILE_GLOW_CAPACITY];
cTileShadow g_aTileShadowQueue[TILE_SHADOW_CAPACITY];
cFlagGlobe g_aFlagGlobeQueue[FLAG_GLOBE_CAPACITY];
u32 g_nTileGlowQueueCount = 0, g_nTileShadowQueueCount = 0, g_nFlagGlobeQueueCount = 0;
u32 g_nTileQueueDrops = 0;

namespace {

constexpr i32 kTextureOutlineShiny = 13, kTextureOutlineShinyFacility = 14;
const f32 kNoBlendFactor[4] = {0, 0, 0, 0};

void Transpose(const f32 m[16], f32* out) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[j * 4 + i] = m[i * 4 + j];
}

// Decorations are tested against the depth buffer but do not write it, so nearer geometry hides
// them and they do not block one another.
void SetDecorationState(cGpuBlendState* blend) {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  dev->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  cGpuSamplerState* sampler = cRenderStates::m_pSamplerState_Default;
  dev->PSSetSamplers(0, 1, &sampler);
  dev->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_ZTestButNoZWrite, 0);
  dev->OMSetBlendState(blend, kNoBlendFactor, 0xFFFFFFFFu);
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
}

void BindMesh(const cMesh& mesh) {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  const u32 stride = sizeof(cMeshVertex), offset = 0;
  cGpuBuffer* vb = mesh.m_pVertexBuffer;
  dev->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
  dev->IASetIndexBuffer(mesh.m_pIndexBuffer, GPU_FORMAT_R32_UINT, 0);
}

bool Ready() { return cRenderStates::m_pDevice != nullptr && g_pGlobeCam != nullptr; }

}  // namespace

void ResetTileQueues() {
  // Zeroing the counts is enough: entries past a count are not read, and later additions overwrite
  // them. The drop counter keeps its total.
  g_nTileGlowQueueCount = g_nTileShadowQueueCount = g_nFlagGlobeQueueCount = 0;
}

void QueueTileGlow(const f32 colour[4], const f32 world[16], bool facility) {
  if (g_nTileGlowQueueCount >= TILE_GLOW_CAPACITY) {
    ++g_nTileQueueDrops;
    return;
  }
  cTileGlow& g = g_aTileGlowQueue[g_nTileGlowQueueCount++];
  std::memcpy(g.colour, colour, sizeof(g.colour));
  std::memcpy(g.world, world, sizeof(g.world));
  g.facility = facility;
}

void QueueTileShadow(const cUnit* army, const f32 world[16]) {
  // The negated comparison also refuses a NaN zoom. The limit is where the zoom fade in
  // RenderTilesShadowBatch reaches zero: 1 - (2.5 - 1.5) = 0.
  if (army == nullptr || !(g_fCameraZoom < 2.5f)) return;
  if (g_nTileShadowQueueCount >= TILE_SHADOW_CAPACITY) {
    ++g_nTileQueueDrops;
    return;
  }
  cTileShadow& s = g_aTileShadowQueue[g_nTileShadowQueueCount++];
  std::memcpy(s.world, world, sizeof(s.world));
  s.stackHeight = army->m_fStackOffset;
}

// The size follows the fourth root of the population, so sixteen times the people give twice the
// globe: 2500 gives about 0.744 and 40000 about 1.489. Anything below 2500, negative values
// included, counts as 2500.
f32 GetFlagGlobeSize(i32 population) {
  const f32 p = population > 2500 ? f32(population) : 2500.0f;
  return std::sqrt(std::sqrt(p)) * 0.10526316f;
}

void QueueFacilityFlagGlobe(const f32 position[3], const cCity* city, u8 blink) {
  if (city == nullptr || g_pGlobeCam == nullptr) return;
  const f32 size = GetFlagGlobeSize(city->m_nPopulation);
  // The view test comes before the capacity test, so cities out of view neither take a slot nor
  // count as drops.
  if (!g_pGlobeCam->IsSphereInFrustum(position, 1.6f * size)) return;
  if (g_nFlagGlobeQueueCount >= FLAG_GLOBE_CAPACITY) {
    ++g_nTileQueueDrops;
    return;
  }
  cFlagGlobe& g = g_aFlagGlobeQueue[g_nFlagGlobeQueueCount++];
  Copy3(g.position, position);
  g.owner = city->m_nOwner;
  g.blink = blink;
  g.size = size;
}

void RenderTileGlows(i32) {
  const cMesh& quad = g_aTileMeshes[TILE_MESH_GLOW_QUAD];
  if (g_nTileGlowQueueCount == 0 || !Ready() || quad.m_pVertexBuffer == nullptr) {
    // The queue is emptied even when nothing can be drawn; otherwise old entries would pile up and
    // crowd out later ones.
    g_nTileGlowQueueCount = 0;
    return;
  }
  cGpuDevice* dev = cRenderStates::m_pDevice;
  SetDecorationState(cRenderStates::m_pBlendStateAdditive);
  SetShader_TileGlow();
  BindMesh(quad);
  for (u32 i = 0; i < g_nTileGlowQueueCount; ++i) {
    const cTileGlow& g = g_aTileGlowQueue[i];
    cGpuBuffer* lines = g_cbLines.GetNext();
    cGpuBuffer* colour = g_cbTileGlow.GetNext();
    f32* l = static_cast<f32*>(MapRingBuffer(lines));
    // A failed map skips this glow alone. The first buffer is unmapped before the second is
    // mapped, so a failure there leaves nothing mapped.
    if (l == nullptr) continue;
    f32 wvp[16], normal[16];
    MultiplyMatrices(g_pGlobeCam->viewProjection, g.world, wvp);
    Transpose(wvp, l);
    BuildMeshNormalMatrix(g.world, normal);
    Transpose(normal, l + 16);
    UnmapRingBuffer(lines);
    f32* c = static_cast<f32*>(MapRingBuffer(colour));
    if (c == nullptr) continue;
    c[0] = g.colour[0];
    c[1] = g.colour[1];
    c[2] = g.colour[2];
    c[3] = 1.0f;  // the queued alpha is not used
    UnmapRingBuffer(colour);
    dev->VSSetConstantBuffers(0, 1, &lines);
    dev->PSSetConstantBuffers(0, 1, &colour);
    cGpuShaderResourceView* tex =
        cRenderStates::m_apSRViews[g.facility ? kTextureOutlineShinyFacility : kTextureOutlineShiny];
    dev->PSSetShaderResources(0, 1, &tex);
    dev->DrawIndexed(quad.m_nIndexCount, 0, 0);
  }
  g_nTileGlowQueueCount = 0;
}

void RenderTilesShadowBatch(i32) {
  const cMesh& quads = g_aTileMeshes[TILE_MESH_SHADOW_QUAD_SET];
  if (g_nTileShadowQueueCount == 0 || !Ready() || quads.m_pVertexBuffer == nullptr) {
    g_nTileShadowQueueCount = 0;
    return;
  }
  cGpuDevice* dev = cRenderStates::m_pDevice;
  SetDecorationState(cRenderStates::m_pBlendStateWithAlpha);
  SetShader_TilesShadowBatch();
  BindMesh(quads);  // the shader computes the shadow texture's soft square: no texture is read
  const f32 zoom = g_fCameraZoom;
  u32 next = 0;
  while (next < g_nTileShadowQueueCount) {
    cGpuBuffer* cb = g_cbTilesShadowInstances.GetNext();
    f32* c = static_cast<f32*>(MapRingBuffer(cb));
    if (c == nullptr) break;
    // The buffer is 576 floats: sixteen transposed world-view-projection matrices from 0, sixteen
    // normal matrices from 256, and sixteen four-float slots from 512 whose first float is the
    // opacity.
    std::memset(c, 0, 2304);
    u32 k = 0;
    for (; next < g_nTileShadowQueueCount && k < 16; ++next) {
      const cTileShadow& s = g_aTileShadowQueue[next];
      f32 n[3] = {s.world[12], s.world[13], s.world[14]};
      if (!TryNormalise3(n)) continue;
      const f32 d = Dot3(n, g_vSunDirection);
      if (!(d > 0.0f)) continue;  // the night side casts no shadow and takes no place
      f32 t[3];
      // Removing the part along the normal leaves the surface tangent towards the sun. It is zero
      // with the sun straight overhead, so the shadow then lies directly under the tile.
      for (int j = 0; j < 3; ++j) t[j] = g_vSunDirection[j] - n[j] * d;
      const f32 h = s.stackHeight;
      // With d = 0.8, zoom 2 and height 1, the opacity is 0.28, halved by the zoom to 0.14 and by
      // the height to 0.07. The zoom may have passed 2.5 since queueing, which makes the factor
      // negative; the clamp below catches that.
      f32 alpha = 0.35f * d;
      if (zoom > 1.5f) alpha *= 1.0f - (zoom - 1.5f);
      alpha /= h + 1.0f;
      if (alpha < 0.0f) alpha = 0.0f;
      f32 m[16];
      std::memcpy(m, s.world, sizeof(m));
      // Sets the shadow at radius 400 and slides it away from the sun, farther for raised tiles: a
      // tangent of length 0.8 shifts it by 0.96 at height 0 and 1.92 at height 1.
      for (int j = 0; j < 3; ++j) m[12 + j] = 400.0f * n[j] - t[j] * 1.2f * (h + 1.0f);
      f32 wvp[16], normal[16];
      MultiplyMatrices(g_pGlobeCam->viewProjection, m, wvp);
      Transpose(wvp, c + 16 * k);
      BuildMeshNormalMatrix(m, normal);
      Transpose(normal, c + 256 + 16 * k);
      c[512 + 4 * k] = alpha;
      ++k;
    }
    UnmapRingBuffer(cb);
    if (k == 0) continue;
    dev->VSSetConstantBuffers(0, 1, &cb);
    // The mesh holds sixteen quads, so k sixteenths of its indices draw the first k, matching the
    // slots filled above.
    dev->DrawIndexed(quads.m_nIndexCount * k / 16, 0, 0);
  }
  g_nTileShadowQueueCount = 0;
}

void GetFlagGlobeSpheres(const cFlagGlobe& g, const cBaseCam* cam, f32 zoom, sFlagGlobeSpheres* out) {
  const f32 z13 = GetTileZoomFactor(zoom);
  const f32 up[3] = {cam->view[1], cam->view[5], cam->view[9]};  // the camera's up: the view's second column
  const f32 fallback[3] = {0, 0, 1};
  const f32 r = g.size * z13;
  f32 d[3], R[3], U[3], W[3];
  // d runs from the eye to the globe, R is perpendicular to d and the camera's up, and U to both.
  // U x R then gives d back as W, so the frame faces the eye.
  Sub3(g.position, cam->eye, d);
  NormaliseOrKeep(d, fallback);
  Cross3(up, d, R);
  NormaliseOrKeep(R, fallback);
  Cross3(R, d, U);
  NormaliseOrKeep(U, fallback);
  Cross3(U, R, W);
  NormaliseOrKeep(W, fallback);
  // Both spheres move towards the eye along W by at least one unit: 3 at zoom 2, 1 at zoom 0 or
  // below.
  const f32 pull = zoom + 1.0f > 1.0f ? zoom + 1.0f : 1.0f;
  f32* m = out->world[0];
  std::memset(m, 0, sizeof(out->world[0]));
  for (int j = 0; j < 3; ++j) {
    m[j] = R[j] * r;
    m[4 + j] = W[j] * r;
    m[8 + j] = U[j] * r;
    m[12 + j] = g.position[j] - pull * W[j];
  }
  m[15] = 1.0f;
  // The shell, mirrored along U; a blinking shell shows the red-and-white cell on its own sphere.
  f32* s = out->world[1];
  std::memcpy(s, m, sizeof(out->world[1]));
  // The shell is 1.2 times the globe up to zoom 0 and grows from there: 1.2 * 1.21 = 1.452 times
  // at zoom 2.
  const f32 k = 1.2f * std::pow(1.1f, zoom > 0.0f ? zoom : 0.0f);
  for (int j = 0; j < 3; ++j) {
    s[j] *= k;
    s[4 + j] *= k;
    s[8 + j] *= -k;
  }
  out->picture[0] = GetPlayerFlagPicture(g.owner);
  out->picture[1] = g.blink != 0 ? FLAG_CELL_NUCLEAR_BLINK : out->picture[0];
  out->blink = g.blink != 0;
  Copy3(out->unit, g.position);
  NormaliseOrKeep(out->unit, fallback);
}

namespace {
// The flag globes' batch constants (cbFlagGlobesBatch_VS0): per sphere the transposed world x
// view-projection and normal matrices, its flag cell's origin and uv scale, and its shading weights.
struct sFlagGlobeInstances {
  f32 worldViewProjection[16][16];
  f32 normal[16][16];
  f32 cell[16][4];
  f32 weights[16][4];
};
// The struct is laid straight over the mapped ring memory, 2048 bytes of matrices and 512 of
// vectors, so its size must match the entry.
static_assert(sizeof(sFlagGlobeInstances) == decltype(g_cbFlagGlobeInstances)::kBytes, "the ring's entry size");
}  // namespace

// The globes and shells go sixteen spheres to a draw, each city's globe followed by its shell as
// when they were drawn one by one: a shell one sees through blends with what is drawn before it.
void RenderFacilityFlagGlobes(i32) {
  const cMesh& spheres = g_aTileMeshes[TILE_MESH_SPHERE_SET];
  if (g_nFlagGlobeQueueCount == 0 || !Ready() || spheres.m_pVertexBuffer == nullptr) {
    g_nFlagGlobeQueueCount = 0;
    return;
  }
  cGpuDevice* dev = cRenderStates::m_pDevice;
  dev->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  SetShader_FlagGlobesBatch();
  SetFlagGlobeState();
  BindMesh(spheres);
  const cBaseCam* cam = g_pGlobeCam;
  const u32 perSphere = spheres.m_nIndexCount / 16;
  // Eight cities fill the sixteen sphere slots. Eleven queued cities make two draws, of 16 and 6
  // spheres.
  for (u32 first = 0; first < g_nFlagGlobeQueueCount; first += 8) {
    const u32 cities = g_nFlagGlobeQueueCount - first < 8 ? g_nFlagGlobeQueueCount - first : 8;
    cGpuBuffer* cb = g_cbFlagGlobeInstances.GetNext();
    auto* c = static_cast<sFlagGlobeInstances*>(MapRingBuffer(cb));
    if (c == nullptr) break;
    std::memset(c, 0, sizeof(*c));
    for (u32 i = 0; i < cities; ++i) {
      sFlagGlobeSpheres g;
      GetFlagGlobeSpheres(g_aFlagGlobeQueue[first + i], cam, g_fCameraZoom, &g);
      for (u32 part = 0; part < 2; ++part) {
        const u32 k = 2 * i + part;
        f32 wvp[16], normal[16];
        MultiplyMatrices(cam->viewProjection, g.world[part], wvp);
        Transpose(wvp, c->worldViewProjection[k]);
        BuildMeshNormalMatrix(g.world[part], normal);
        Transpose(normal, c->normal[k]);
        f32 values[12];
        GetFlagGlobePassValues(g.unit, g.picture[part], part == 1, g.blink, values);
        f32* cell = c->cell[k];
        // Of the twelve pass values, 4 and 5 are the cell origin and 6 to 8 the shading weights.
        cell[0] = values[4];
        cell[1] = values[5];
        cell[2] = g.picture[part] < 16 ? 1.0f : 0.5f;  // the small cells' sphere spans half the uv
        f32* weights = c->weights[k];
        weights[0] = values[6];
        weights[1] = values[7];
        weights[2] = values[8];
      }
    }
    UnmapRingBuffer(cb);
    dev->VSSetConstantBuffers(0, 1, &cb);
    dev->DrawIndexed(perSphere * 2 * cities, 0, 0);
  }
  g_nFlagGlobeQueueCount = 0;
}
