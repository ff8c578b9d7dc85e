// What one draw of the device layer costs: a state change, a small dynamic upload through a ring and
// the draw, on the GL backend (llvmpipe when headless) and on the recording backend.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "render/shader_library.h"
#include "game/shell.h"
#include "render/buffer_rings.h"
#include "render/render_states.h"
#include "render/shader_binders.h"

namespace {

// Times single-quad draws in a loop, with one sBench per benchmark run. Setup builds the device,
// shared pools, shaders and a small target. DrawOneQuad runs once per iteration, and Teardown
// releases everything, also after a Setup that stopped halfway. The vertex rings, render states
// and back buffer size are globals, so only one sBench can be live at a time.
constexpr u32 kTargetSize = 256;

// ok turns true only after the last step of Setup. The pointers can be set while ok is false, so a
// failed sBench still has to go through Teardown.
struct sBench {
  cGpuDevice* device = nullptr;
  cGpuTexture2D* target = nullptr;
  cGpuRenderTargetView* rtv = nullptr;
  bool ok = false;
};

// The benchmark library calls a benchmark function several times while it looks for an iteration
// count, so the context is made once and the result kept. A failed first try is remembered too:
// s_bOk stays false and later calls return at once.
bool MakeGlContext() {
  static bool s_bTried = false, s_bOk = false;
  if (s_bTried) return s_bOk;
  s_bTried = true;
  // The last argument 0 keeps a driver already chosen in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* w = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  s_bOk = w != nullptr && SDL_GL_CreateContext(w) != nullptr;
  return s_bOk;
}

sBench Setup(eGpuBackend backend) {
  sBench b;
  if (backend == GPU_BACKEND_GL && !MakeGlContext()) return b;
  b.device = GpuCreateDevice(backend);
  if (b.device == nullptr) return b;
  g_nBackBufferWidth = (i32)kTargetSize;
  g_nBackBufferHeight = (i32)kTargetSize;
  cRenderStates::m_pDevice = b.device;
  SetDeviceDataFolder(TELVARO_RUN_DIR);
  // The && chain stops at the first failure, so the later creation calls are then not made.
  const bool made = !GpuFailed(ConstantBufferPools_OnD3D10CreateDevice(b.device)) &&
                    !GpuFailed(VertexBufferPools_OnD3D10CreateDevice(b.device)) &&
                    !GpuFailed(CreateShadersAndLayouts(b.device)) &&
                    !GpuFailed(cRenderStates::OnD3D10CreateDevice(b.device, false));
  if (!made) return b;
  sGpuTexture2DDesc d;
  d.m_nWidth = d.m_nHeight = kTargetSize;
  d.m_nBindFlags = GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET;
  if (GpuFailed(b.device->CreateTexture2D(d, nullptr, &b.target))) return b;
  if (GpuFailed(b.device->CreateRenderTargetView(b.target, &b.rtv))) return b;
  b.device->OMSetRenderTargets(1, &b.rtv, nullptr);
  sGpuViewport v;
  v.m_fWidth = v.m_fHeight = (f32)kTargetSize;
  b.device->RSSetViewports(1, &v);
  b.ok = true;
  return b;
}

// Views go before their texture and the device goes last, after the objects made from it. The null
// checks cover a Setup that returned early.
void Teardown(sBench& b) {
  if (b.rtv) b.rtv->Release();
  if (b.target) b.target->Release();
  cRenderStates::OnD3D10DestroyDevice(false);
  ConstantBufferPools_OnD3D10DestroyDevice();
  VertexBufferPools_OnD3D10DestroyDevice();
  ReleaseShadersAndLayouts();
  cRenderStates::m_pDevice = nullptr;
  if (b.device) GpuDestroyDevice(b.device);
}

// One small sprite quad: alternate blend state and shader pair, six vertices through the quad ring.
void DrawOneQuad(cGpuDevice* d, u32 i) {
  const f32 factor[4] = {0, 0, 0, 0};
  // Bit 0 of i picks the blend state and bit 1 the shader, so the four combinations repeat every
  // four draws: i = 0 to 3 gives alpha/HUD, additive/HUD, alpha/Sprites, additive/Sprites.
  d->OMSetBlendState((i & 1) ? cRenderStates::m_pBlendStateAdditive : cRenderStates::m_pBlendStateWithAlpha, factor, 0xFFFFFFFFu);
  d->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_NoZTest, 0);
  const u32 stride = (i & 2) ? SetShader_Sprites() : SetShader_SpritesHUD();
  cGpuBuffer* vb = g_vbQuadRing.GetNext();
  f32* v = (f32*)MapRingBuffer(vb);
  if (v == nullptr) return;
  // Quads walk a 16 by 16 grid in clip space and start again after 256 draws. For i = 17, x = 1/8
  // - 1 = -0.875 and y is the same. The last column starts at 0.875 and ends at 0.975, still on
  // the target.
  const f32 x = (f32)(i % 16) / 8.0f - 1.0f, y = (f32)((i / 16) % 16) / 8.0f - 1.0f, s = 0.1f;
  const f32 xy[6][2] = {{x, y + s}, {x + s, y + s}, {x, y}, {x + s, y + s}, {x + s, y}, {x, y}};
  for (int k = 0; k < 6; ++k) {
    // Ten floats a vertex, 40 bytes, so the six vertices fill 240 bytes of the mapped buffer. This
    // layout has to suit both shaders, because the same data is written whichever one i selects.
    const f32 vert[10] = {xy[k][0], xy[k][1], 0.5f, 1, 1, 1, 0.5f, 0, 0, 0};
    std::memcpy(v + k * 10, vert, sizeof(vert));
  }
  UnmapRingBuffer(vb);
  const u32 offset = 0;
  d->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
  d->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  d->PSSetShaderResources(0, 1, &cRenderStates::m_apSRViews[0]);
  d->Draw(6, 0);
}

void BM_QuadDrawGl(benchmark::State& state) {
  sBench b = Setup(GPU_BACKEND_GL);
  if (!b.ok) {
    state.SkipWithError("no GL 3.3 core context with clip control, or the run folder has no shaders");
    Teardown(b);
    return;
  }
  // A frame's worth of draws (the argument), then wait for the rasterizer, so that queued work is
  // counted too.
  const u32 perFrame = (u32)state.range(0);
  u32 i = 0;
  for (auto _ : state) {
    DrawOneQuad(b.device, i++);
    // i was already advanced, so with an argument of 200 this fires after draws 200, 400 and so
    // on. Both calls lie inside the timed loop and are part of the cost per draw.
    if ((i % perFrame) == 0) {
      ResetVertexBufferRings();
      glFinish();
    }
  }
  // Finishes the draws of a last, partly filled frame before Teardown releases what they use.
  glFinish();
  // One iteration is one draw, so the reported items per second are draws per second.
  state.SetItemsProcessed((i64)state.iterations());
  Teardown(b);
}
BENCHMARK(BM_QuadDrawGl)->Arg(200)->Arg(2000);

void BM_QuadDrawRecordingCpuOnly(benchmark::State& state) {
  sBench b = Setup(GPU_BACKEND_RECORDING);
  if (!b.ok) {
    state.SkipWithError("the run folder has no shaders");
    Teardown(b);
    return;
  }
  b.device->SetRecording(false);
  u32 i = 0;
  for (auto _ : state) {
    DrawOneQuad(b.device, i++);
    if ((i % 200) == 0) ResetVertexBufferRings();
  }
  state.SetItemsProcessed((i64)state.iterations());
  Teardown(b);
}
BENCHMARK(BM_QuadDrawRecordingCpuOnly);

}  // namespace

BENCHMARK_MAIN();
