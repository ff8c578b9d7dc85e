// Fades, the menu dimming, the sun's glare, the interference and the gamma pass.
#include "render/screen_passes.h"

#include <cmath>

#include "render/shader_library.h"
#include "render/buffer_rings.h"
#include "render/render_draw_local.h"
#include "render/render_inputs_local.h"
#include "render/render_states.h"
#include "render/shader_binders.h"
#include "render/sky.h"

// Keeps the fade levels and draws the effects that cover the whole screen. StepScreenFades moves
// the channels and the menu dimming once per update and leaves the results in globals, which the
// render functions then read. Fades, glare and interference are blended quads over the current
// target. The dimming goes from the main screen through the secondary one and back, and the gamma
// pass reads the finished main screen and writes the back buffer, so it has to come after the
// others.
cFadeChannel g_aScreenFadeChannels[FADE_CHANNEL_COUNT] = {{1, 1, 1, 0.7f}, {1, 1, 1, 0.7f}, {1, 1, 1, 0.7f}};
f32 g_fScreenFadeLevel = 1.0f;
f32 g_fSceneFadeLevel = 1.0f;
f32 g_fScreenDim = 0.0f;
const f32 g_afFlickerBySecond[16] = {0.3f, 0.8f, 0.5f, 0.53f, 1.0f, 0.6f, 0.4f, 0.5f,
                                     0.8f, 0.5f, 0.9f, 0.6f, 0.45f, 0.7f, 0.55f, 1.0f};

namespace {
constexpr i32 kTextureWhitePixel = 0;
constexpr i32 kTextureWhiteNoise = 40;
}

void InitScreenFades() {
  g_fScreenDim = 0.0f;
  for (cFadeChannel& c : g_aScreenFadeChannels) c = {1.0f, 1.0f, 1.0f, 0.7f};
  g_fScreenFadeLevel = g_fSceneFadeLevel = 1.0f;
}

void ResetScreenDim() { g_fScreenDim = 0.0f; }

void StepScreenFades(f32 dt, bool frontendOpen) {
  // Runs from 0 to 1 in one second while the frontend is open and back at the same rate, held to
  // that range.
  g_fScreenDim += frontendOpen ? dt : -dt;
  if (g_fScreenDim < 0.0f) g_fScreenDim = 0.0f;
  if (g_fScreenDim > 1.0f) g_fScreenDim = 1.0f;
  for (cFadeChannel& c : g_aScreenFadeChannels) {
    c.previous = c.current;
    const f32 step = c.speed * dt;
    const f32 d = c.target - c.current;
    // Landing on the target when the step is longer than the rest stops the value from swinging
    // around it. With a step of 0.07, 0.2 moves to 0.27 on its way to 1, and 0.95 goes straight to
    // 1.
    if (step > std::fabs(d))
      c.current = c.target;
    else
      c.current += d > 0.0f ? step : -step;
  }
  // Channel 2 drives the scene fade alone. Channels 0 and 1 share the screen fade, where the
  // darker one wins: 0.8 and 0.3 give 0.3. Neither level can exceed 1.
  const f32 scene = g_aScreenFadeChannels[2].current;
  g_fSceneFadeLevel = scene < 1.0f ? scene : 1.0f;
  f32 screen = 1.0f;
  if (g_aScreenFadeChannels[0].current < screen) screen = g_aScreenFadeChannels[0].current;
  if (g_aScreenFadeChannels[1].current < screen) screen = g_aScreenFadeChannels[1].current;
  g_fScreenFadeLevel = screen;
}

void UpdateScreenFades() { StepScreenFades(render_inputs::RealDeltaSeconds(), render_inputs::IsFrontendOpen()); }

// Lays black over the target with alpha 1 - level: level 1 changes nothing, 0.25 leaves a quarter
// of the picture, 0 is black.
void RenderFadeQuad(f32 level) {
  if (!render_draw::Ready()) return;
  render_draw::BeginSpriteState(render_draw::BLEND_ALPHA, render_draw::DEPTH_NONE);
  render_draw::BindTexture(0, kTextureWhitePixel);
  const f32 colour[4] = {0.0f, 0.0f, 0.0f, 1.0f - level};
  render_draw::DrawFullScreenQuad(colour);
}

void RenderSceneFade() {
  // Close to 1 the quad would be invisible, so the full-screen draw is saved.
  if (g_fSceneFadeLevel < 0.999f) RenderFadeQuad(g_fSceneFadeLevel);
}

void RenderScreenFade() {
  if (g_fScreenFadeLevel < 0.999f) RenderFadeQuad(g_fScreenFadeLevel);
}

void RenderSunGlareDim() {
  const f32 f = GetSunGlareFactor();
  if (f < 1.0f) RenderFadeQuad(f);
}

// A texture cannot be read while it is the render target, so the main screen is drawn dimmed into
// the secondary one and then copied back. Both views are checked before any state is changed.
void RenderScreenDim() {
  if (!(g_fScreenDim > 0.0f) || !render_draw::Ready()) return;
  cGpuDevice* dev = render_draw::Device();
  cGpuRenderTargetView* secondary = cRenderStates::m_pRTView_Secondary_Screen;
  if (secondary == nullptr || cRenderStates::m_pSRView_Main_Screen == nullptr) return;
  SetViewportToBackBuffer();
  static const f32 kClear[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  dev->ClearRenderTargetView(secondary, kClear);
  dev->OMSetRenderTargets(1, &secondary, nullptr);
  const u32 blendStride = SetShader_BlendToColour();
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  render_draw::SetDepth(render_draw::DEPTH_NONE);
  render_draw::SetBlend(render_draw::BLEND_NO_ALPHA);
  render_draw::SetDefaultSampler();
  const f32 tint = render_inputs::IsOperationSelectionShowing() ? 1.0f : 0.3f;
  // The first three values are the tint, the fourth the strength of the dimming.
  const f32 consts[4] = {tint, tint, tint, g_fScreenDim};
  render_draw::BindConstants(g_cbBlendToColour.GetNext(), consts, sizeof(consts), GPU_STAGE_PIXEL, 0);
  render_draw::BindView(0, cRenderStates::m_pSRView_Main_Screen);
  static const f32 kWhite[4] = {1, 1, 1, 1};
  render_draw::DrawFullScreenQuad(kWhite, 0, 0, 1, 1, blendStride);
  // Main has to be unbound as a source before it becomes the target again two lines down; the same
  // goes for the secondary screen at the end, which is a target in the next pass.
  render_draw::BindView(0, nullptr);
  cGpuRenderTargetView* main = cRenderStates::m_pRTView_Main_Screen;
  dev->OMSetRenderTargets(1, &main, cRenderStates::m_pDSV_Main_Screen);
  render_draw::BindView(0, cRenderStates::m_pSRView_Secondary_Screen);
  const u32 copyStride = SetShader_Copy();
  render_draw::DrawFullScreenQuad(kWhite, 0, 0, 1, 1, copyStride);
  render_draw::BindView(0, nullptr);
}

// True in the last 12 seconds of each 200: at 188000 the sum wraps to 0, at 0 it is 12000 and no
// longer counts. RenderInterference repeats this test inline, so both must change together.
bool IsInterferenceWindow(u32 now, u32 flash) {
  return (now + 12000u) % 200000u < 12000u || GetInterferenceAlpha(now, flash) > 0.0f;
}

f32 GetInterferenceAlpha(u32 now, u32 flash) {
  f32 s = 0.0f;
  // Falls in a line from 0.2 at the flash to 0 after 5000 ms; 2500 ms in, it is 0.1. A flash time
  // of 0 means none, and the now >= flash test keeps the unsigned subtraction from wrapping.
  if (flash != 0 && now >= flash && now - flash < 5000u) s = (1.0f - f32(now - flash) * 0.0002f) * 0.2f;
  return s;
}

void RenderScanlineSweep() {
  if (!render_draw::Ready()) return;
  const u32 now = render_inputs::GameTimeMs();
  // The band moves from 1.1 to -1.1 every 4 seconds, starting above the screen and ending below
  // it. The check that follows skips the moments when it is out of sight.
  const f32 y = 1.1f - f32(now % 4000u) * 0.00055f;
  if (!(y >= -1.05f && y < 1.0f)) return;
  render_draw::BeginSpriteState(render_draw::BLEND_ALPHA, render_draw::DEPTH_NONE);
  render_draw::BindTexture(0, kTextureWhitePixel);
  const f32 c[4] = {0.0f, 0.0f, 0.0f, 0.1f};
  cSpriteVertex q[6];
  render_draw::SetVertex(&q[0], -1.0f, y + 0.05f, 0.1f, c, 0, 0);
  render_draw::SetVertex(&q[1], 1.0f, y + 0.05f, 0.1f, c, 1, 0);
  render_draw::SetVertex(&q[2], -1.0f, y, 0.1f, c, 0, 1);
  render_draw::SetVertex(&q[3], 1.0f, y + 0.05f, 0.1f, c, 1, 0);
  render_draw::SetVertex(&q[4], 1.0f, y, 0.1f, c, 1, 1);
  render_draw::SetVertex(&q[5], -1.0f, y, 0.1f, c, 0, 1);
  render_draw::DrawQuadVertices(q, 6);
}

void RenderWhiteNoise(f32 alpha) {
  if (!render_draw::Ready()) return;
  // A new random offset on each call makes the noise jump about instead of standing still.
  const f32 u = render_inputs::RandomFloat(0.0f, 1.0f);
  const f32 v = render_inputs::RandomFloat(0.0f, 1.0f);
  const f32 W = f32(render_inputs::BackBufferWidth()), H = f32(render_inputs::BackBufferHeight());
  render_draw::BeginSpriteState(render_draw::BLEND_ALPHA, render_draw::DEPTH_NONE);
  render_draw::BindTexture(0, kTextureWhiteNoise);
  const f32 c[4] = {1.0f, 1.0f, 1.0f, alpha};
  // The coordinates run past 1, so the texture has to repeat: 1280 pixels give 1280 * 0.3 / 128 =
  // 3 repeats. The grain keeps its pixel size at any resolution.
  render_draw::DrawFullScreenQuad(c, u, v, u + W * 0.3f / 128.0f, v + H * 0.3f / 128.0f);
}

void RenderInterference() {
  if (render_inputs::IsFrontendOpen() || render_inputs::IsIntroRunning()) return;
  const u32 now = render_inputs::GameTimeMs();
  const f32 s = GetInterferenceAlpha(now, render_inputs::NuclearFlashTime());
  if ((now + 12000u) % 200000u < 12000u || s > 0.0f) {
    RenderScanlineSweep();
    // Picks one of 16 strengths per second, at most 0.05. The stronger of this and the flash is
    // used, so after a flash the noise fades down to the flicker and not below it.
    const f32 f = g_afFlickerBySecond[(now / 1000u) & 15u] * 0.05f;
    RenderWhiteNoise(f < s ? s : f);
  }
}

// Brightness 1 gives exactly 1.0, 0.5 gives 2.25 and 0 gives 3.5. The exact 1.0 matters, as
// RenderGammaCorrection compares against it to choose the shader.
f32 GetGammaValue(f32 brightness) { return 3.5f - brightness * 2.5f; }

void RenderGammaCorrection() {
  if (!render_draw::Ready() || cRenderStates::m_pSRView_Main_Screen == nullptr) return;
  cGpuDevice* dev = render_draw::Device();
  SetViewportToBackBuffer();
  cGpuRenderTargetView* back = dev->BackBufferRenderTargetView();
  // Replacing the target with the back buffer first frees the main screen to be read below.
  dev->OMSetRenderTargets(1, &back, dev->BackBufferDepthStencilView());
  const f32 gamma = GetGammaValue(render_inputs::Brightness());
  const u32 gammaStride = SetShader_GammaCorrection(gamma == 1.0f);
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  render_draw::SetDepth(render_draw::DEPTH_NONE);
  render_draw::SetBlend(render_draw::BLEND_NO_ALPHA);
  render_draw::SetDefaultSampler();
  const f32 consts[4] = {gamma, 0.0f, 0.0f, 0.0f};
  render_draw::BindConstants(g_cbGammaCorrection.GetNext(), consts, sizeof(consts), GPU_STAGE_PIXEL, 0);
  render_draw::BindView(0, cRenderStates::m_pSRView_Main_Screen);
  static const f32 kWhite[4] = {1, 1, 1, 1};
  render_draw::DrawFullScreenQuad(kWhite, 0, 0, 1, 1, gammaStride);
  render_draw::BindView(0, nullptr);
}
