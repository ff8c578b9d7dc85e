// Damage particles: spawned by battle damage into the army's close-ups, moved, drawn and retired when
// a close-up is rendered.
#include "view/damage_particles.h"

#include <cmath>
#include <cstring>

#include "core/math_random.h"
#include "core/vec3.h"
#include "render/buffer_rings.h"
#include "render/colours.h"
#include "render/render_states.h"
#include "render/screen_projection.h"
#include "render/shader_binders.h"
#include "render/shader_library.h"
#include "view/mini_renders.h"
#include "view/models.h"
#include "world/unit_types.h"
#include "world/units.h"

// One pool shared by all close-ups. Each view owns a singly linked chain through it, starting at
// m_iParticleHead and joined by next, with -1 as the end. A place belongs to one chain at most,
// and PARTICLE_FREE marks it as available.
cDamageParticle g_aDamageParticles[DAMAGE_PARTICLE_CAPACITY];

namespace {
// The place looked at last; the next search starts one after it.
i32 g_iParticleCursor = 0;
constexpr f32 kModel = 1.5707963e-7f;  // one model unit on the unit sphere
// Limits the vertices to 6 * 49 = 294 per close-up. Particles beyond that still move and age.
constexpr u32 kDrawnPerCloseup = 49;
constexpr i32 kTextureSunDisc = 4;
const f32 kNoBlendFactor[4] = {0, 0, 0, 0};

// Copies the template into a free place and pushes it at the head of the view's chain. The
// template's own next is overwritten, and with no view or no free place the particle is silently
// dropped.
void AddTo(cMiniRender* view, const cDamageParticle& t) {
  if (view == nullptr) return;
  const i32 i = AllocDamageParticle();
  if (i < 0) return;
  g_aDamageParticles[i] = t;
  g_aDamageParticles[i].next = view->m_iParticleHead;
  view->m_iParticleHead = i16(i);
}

// The panel and map views get separate copies, because a particle has only one next and each view
// ages its own chain.
void AddToBoth(cUnit* army, const cDamageParticle& t) {
  AddTo(static_cast<cMiniRender*>(army->m_pPanelMiniRender), t);
  AddTo(static_cast<cMiniRender*>(army->m_pMiniRender), t);
}

// A random axis speed, turned outward when it points into the globe.
void OutwardVelocity(const f32 P[3], f32 range, f32 out[3]) {
  for (int j = 0; j < 3; ++j) out[j] = RandomFloat(-range, range) * kModel;
  // Flipping the whole vector keeps its speed and makes the part along P positive.
  if (Dot3(out, P) < 0.0f) Scale3(out, -1.0f, out);
}
}  // namespace

void ResetDamageParticles() {
  for (cDamageParticle& p : g_aDamageParticles) {
    p = cDamageParticle{};
    // The explicit values matter: a zeroed next would be a valid index rather than the end of a
    // chain. The views' heads aren't touched; DrawDamageParticles drops any free entry it still
    // finds in a chain.
    p.kind = PARTICLE_FREE;
    p.next = -1;
  }
  g_iParticleCursor = 0;
}

// Tries at most 50 places after the cursor, so a crowded pool can return -1 although a free place
// exists further on. It doesn't mark the place, so the caller must store a kind other than free
// before the next call.
i32 AllocDamageParticle() {
  for (i32 k = 1; k <= 50; ++k) {
    const i32 i = (g_iParticleCursor + k) % i32(DAMAGE_PARTICLE_CAPACITY);
    g_iParticleCursor = i;
    if (g_aDamageParticles[i].kind == PARTICLE_FREE) return i;
  }
  return -1;
}

void FreeDamageParticleChain(i16* head) {
  if (head == nullptr) return;
  i16* link = head;
  // link points at the index that led here, first the head and then each next, so every one is
  // reset to -1 as the walk passes. Bounds and guard end the walk on a bad index or an overlong
  // chain.
  for (u32 guard = 0; *link >= 0 && *link < i16(DAMAGE_PARTICLE_CAPACITY) && guard < DAMAGE_PARTICLE_CAPACITY; ++guard) {
    cDamageParticle& p = g_aDamageParticles[*link];
    *link = -1;
    p.kind = PARTICLE_FREE;
    link = &p.next;
  }
  *link = -1;
}

u32 CountChain(i16 head) {
  u32 n = 0;
  for (i16 i = head; i >= 0 && n < DAMAGE_PARTICLE_CAPACITY; i = g_aDamageParticles[i].next) ++n;
  return n;
}

void SpawnDamageParticles(cUnit* army, f32 damage, i32) {
  // Small damage only sometimes shows: 0.005 is compared as 0.5 with a draw between 0 and 1, while
  // zero or negative damage never passes.
  if (army == nullptr || !(damage * 100.0f > RandomFloat(0.0f, 1.0f))) return;
  if (army->m_pMiniRender == nullptr && army->m_pPanelMiniRender == nullptr) return;
  const cModelFrame& f = UpdateModelFrame(army);
  f32 P[3], F[3], S[3];
  Copy3(P, f.position);
  Copy3(F, f.heading);
  Cross3(F, P, S);
  const f32 fallback[3] = {1, 0, 0};
  NormaliseOrKeep(S, fallback);
  const i32 model = IsValidUnitType(army->m_nType) ? g_aUnitTypes[army->m_nType].m_nModelIndex : -1;
  f32 lo[3] = {-1, -1, 0}, hi[3] = {1, 1, 2};
  if (model >= 0 && model < i32(MODEL_COUNT) && g_aModelMeshes[model].m_nIndexCount > 0) {
    Copy3(lo, g_aModelMeshes[model].m_vBoundsMin);
    Copy3(hi, g_aModelMeshes[model].m_vBoundsMax);
  }
  // Takes a point in model units to the unit sphere: x runs sideways along S, y along the heading
  // and z outward along P.
  auto map = [&](const f32 b[3], f32 out[3]) {
    for (int j = 0; j < 3; ++j) out[j] = P[j] + (S[j] * b[0] + F[j] * b[1] + P[j] * b[2]) * kModel;
  };
  const bool ship = IsValidUnitType(army->m_nType) && g_aUnitTypes[army->m_nType].m_nMoveClass == MOVE_SEA;
  // About half the hits on ships are splashes, which return early without flash, sparks, smoke or
  // shake.
  if (ship && RandomBool()) {
    f32 b[3];
    RandomPointInBox(b, lo, hi);
    for (int j = 0; j < 2; ++j) {
      const f32 centre = (lo[j] + hi[j]) * 0.5f;
      // Moves the point to the hull's edge or just past it. With bounds of -10 and 10, 3 becomes
      // 3.6 and is pushed to 10, while 9 becomes 10.8 and stays there.
      b[j] *= 1.2f;
      if (b[j] >= centre && b[j] < hi[j]) b[j] = hi[j];
      if (b[j] < centre && b[j] > lo[j]) b[j] = lo[j];
    }
    b[2] = 0.0f;
    f32 start[3];
    map(b, start);
    for (int k = 0; k < 9; ++k) {
      cDamageParticle t{};
      Copy3(t.position, start);
      // Mostly straight up, with a small random drift on each axis.
      for (int j = 0; j < 3; ++j) t.velocity[j] = (P[j] * RandomFloat(55, 75) + RandomFloat(-10, 10)) * kModel;
      t.size = RandomFloat(3, 4) * MODEL_UNIT;
      t.kind = PARTICLE_SPLASH;
      AddToBoth(army, t);
    }
    return;
  }
  f32 b[3], start[3];
  RandomPointInBox(b, lo, hi);
  map(b, start);
  cDamageParticle flash{};
  Copy3(flash.position, start);
  flash.size = 45.0f * MODEL_UNIT;
  flash.kind = PARTICLE_FLASH;
  AddToBoth(army, flash);
  for (int k = 0; k < 5; ++k) {
    cDamageParticle t{};
    Copy3(t.position, start);
    OutwardVelocity(P, 40.0f, t.velocity);
    t.size = (army->m_nType == UNIT_FIGHTER ? RandomFloat(3, 4) : RandomFloat(3, 8)) * MODEL_UNIT;
    // Faster climbing sparks live longer: an outward speed of 25 model units per second gives 2
    // seconds.
    t.life = 0.08f * Dot3(t.velocity, P) / kModel;
    t.kind = PARTICLE_SPARK;
    AddToBoth(army, t);
  }
  for (int k = 0; k < 3; ++k) {
    cDamageParticle t{};
    Copy3(t.position, start);
    OutwardVelocity(P, 10.0f, t.velocity);
    t.size = RandomFloat(1.5f, 3.0f) * MODEL_UNIT;
    t.kind = PARTICLE_SMOKE;
    AddToBoth(army, t);
  }
  for (cMiniRender* v : {static_cast<cMiniRender*>(army->m_pMiniRender), static_cast<cMiniRender*>(army->m_pPanelMiniRender)})
    if (v != nullptr) v->m_fShake = 1.0f;
}

// Moves, draws and retires in one walk over the chain. The vertex buffer is mapped only once a
// particle projects into view, so a close-up with nothing visible takes no buffer from the ring.
void cMiniRender::DrawDamageParticles(f32 dt, u32) {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  cGpuBuffer* vb = nullptr;
  cSpriteVertex* v = nullptr;
  u32 drawn = 0;
  i16* link = &m_iParticleHead;
  for (u32 guard = 0; *link >= 0 && guard < DAMAGE_PARTICLE_CAPACITY; ++guard) {
    const i16 index = *link;
    cDamageParticle& p = g_aDamageParticles[index];
    p.age += dt;
    switch (p.kind) {
      case PARTICLE_SPARK:
        for (int j = 0; j < 3; ++j) p.position[j] += p.velocity[j] * dt;
        // Gravity towards the globe's centre. Positions have a length of about 1, so the factor
        // amounts to 50 model units per second squared.
        for (int j = 0; j < 3; ++j) p.velocity[j] -= p.position[j] * dt * 7.853982e-6f;
        break;
      case PARTICLE_SMOKE:
        p.size += dt * 0.0006283185f;
        for (int j = 0; j < 3; ++j) p.position[j] += p.velocity[j] * dt;
        break;
      case PARTICLE_SPLASH:
        p.size += dt * 0.0002513274f;
        for (int j = 0; j < 3; ++j) p.position[j] += p.velocity[j] * dt;
        for (int j = 0; j < 3; ++j) p.velocity[j] -= p.position[j] * dt * 7.853982e-6f;
        break;
      default: break;
    }
    if (dev != nullptr && m_pCamera != nullptr && drawn < kDrawnPerCloseup) {
      f32 fp[3], tl[3], br[3];
      // Camera space is relative to the target and 400 times the unit sphere. p.size is already in
      // that scale, unlike position and velocity.
      for (int j = 0; j < 3; ++j) fp[j] = (p.position[j] - m_vTarget[j]) * 400.0f;
      if (ProjectBillboardWithCamera(fp[0], fp[1], fp[2], p.size, tl, br, m_pCamera)) {
        if (v == nullptr) {
          vb = g_vbMidRing.GetNext();
          v = static_cast<cSpriteVertex*>(MapRingBuffer(vb));
        }
        if (v != nullptr) {
          f32 c[4];
          if (p.kind == PARTICLE_FLASH || p.kind == PARTICLE_SPARK) {
            const f32 white[4] = {1, 1, 1, 1}, yellow[4] = {1, 1, 0, 1};
            LerpColour(c, white, yellow, RandomFloat(0.0f, 1.0f));
          } else if (p.kind == PARTICLE_SMOKE) {
            const f32 g = 0.25f * m_fSunlight;
            c[0] = c[1] = c[2] = g;
            // Fades from 0.7 to 0 at 7 seconds, the age at which smoke is retired.
            c[3] = (1.0f - p.age / 7.0f) * 0.7f;
          } else {
            const f32 g = (m_fSunlight + 1.0f) * 0.5f;
            c[0] = c[1] = c[2] = g;
            // Reaches 0 at 1.5 seconds, matching the splash's retirement below.
            c[3] = 1.0f - p.age * 2.0f / 3.0f;
          }
          // Converts screen fractions with the origin at the top left into clip space: x = 0.25
          // becomes -0.5 and y = 0.25 becomes 0.5.
          const f32 x0 = 2 * tl[0] - 1, y0 = 1 - 2 * tl[1], x1 = 2 * br[0] - 1, y1 = 1 - 2 * br[1];
          const f32 q[6][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y0, 0, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
          for (int k = 0; k < 6; ++k) {
            cSpriteVertex& s = v[6 * drawn + k];
            s.m_vPosition[0] = q[k][0];
            s.m_vPosition[1] = q[k][1];
            s.m_vPosition[2] = 0.5f;
            std::memcpy(s.m_vColour, c, 16);
            s.m_vTexCoord[0] = q[k][2];
            s.m_vTexCoord[1] = q[k][3];
            s.m_fMountainMult = 0.0f;
          }
          ++drawn;
        }
      }
    }
    // Checked after drawing, so a flash gets exactly one rendering whatever dt is.
    const bool retire = p.kind == PARTICLE_FLASH || (p.kind == PARTICLE_SPARK && p.age > p.life) ||
                        (p.kind == PARTICLE_SMOKE && p.age > 7.0f) || (p.kind == PARTICLE_SPLASH && p.age > 1.5f) ||
                        p.kind == PARTICLE_FREE;
    if (retire) {
      *link = p.next;
      p.kind = PARTICLE_FREE;
      p.next = -1;
    } else {
      // Only a surviving particle moves link on. After a removal link stays put, since it already
      // holds the following index.
      link = &p.next;
    }
  }
  if (vb == nullptr) return;
  UnmapRingBuffer(vb);
  if (drawn == 0) return;
  const u32 stride = SetShader_Sprites(), offset = 0;
  dev->OMSetBlendState(cRenderStates::m_pBlendStateWithAlpha, kNoBlendFactor, 0xFFFFFFFFu);
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  dev->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_NoZTest, 0);
  cGpuSamplerState* sampler = cRenderStates::m_pSamplerState_Default;
  dev->PSSetSamplers(0, 1, &sampler);
  cGpuShaderResourceView* tex = cRenderStates::m_apSRViews[kTextureSunDisc];
  dev->PSSetShaderResources(0, 1, &tex);
  dev->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
  dev->Draw(6 * drawn, 0);
}
