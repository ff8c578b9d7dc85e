// The globe harness of the frame benchmark and the pixel tests.
#include "render/globe_harness_local.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>

#include "render/shader_library.h"
#include "core/png_writer.h"
#include "core/shell_state.h"
#include "platform/gpu/gpu.h"
#include "render/buffer_rings.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/clouds.h"
#include "render/globe_mesh.h"
#include "render/globe_patches.h"
#include "render/globe_surface.h"
#include "render/glow_sprites.h"
#include "render/line_batches.h"
#include "render/quad_queue.h"
#include "render/render_inputs_local.h"
#include "render/render_states.h"
#include "render/screen_passes.h"
#include "render/sky.h"
#include "render/wind_field.h"

namespace {
// Sets up an off-screen GL target with the globe's device objects and data, then draws frames
// whose inputs are fixed instead of live. Create must succeed before SetView, which aims the
// camera and the sun, and RenderFrame, which steps the fixed clock and runs the passes in order;
// the read-back methods then fetch the pixels. Much of the state is global (render states, camera,
// sun, fixed inputs), so two harnesses alive at once would overwrite each other's.
std::string s_DataFolder;

}  // namespace

bool cGlobeHarness::Create(i32 width, i32 height, const std::string& shaderFolder, const std::string& runFolder,
                           std::string* error) {
  m_nWidth = width;
  m_nHeight = height;
  g_nBackBufferWidth = width;
  g_nBackBufferHeight = height;
  // Replaced as a whole first, so that nothing set by an earlier run is left in the fields not
  // assigned below.
  render_inputs::cFixedInputs& in = render_inputs::FixedInputs();
  in = render_inputs::cFixedInputs();
  in.active = true;
  in.backBufferWidth = width;
  in.backBufferHeight = height;
  in.frontendOpen = false;
  in.padUsedRecently = in.mouseUsedRecently = true;
  // The inputs hold a bare pointer to the folder name, so the text is kept in a file-level string
  // that outlives the caller's argument.
  s_DataFolder = runFolder;
  in.dataFolder = s_DataFolder.c_str();

  m_pDevice = GpuCreateDevice(GPU_BACKEND_GL);
  if (m_pDevice == nullptr) {
    *error = "no GL device";
    return false;
  }
  glGenFramebuffers(1, &m_nFramebuffer);
  glGenTextures(1, &m_nColour);
  glBindTexture(GL_TEXTURE_2D, m_nColour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The texture has level 0 alone, and GL's default minifying filter expects mipmaps; without this
  // limit the texture would be incomplete when sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glGenRenderbuffers(1, &m_nDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, m_nDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, m_nFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_nColour, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_nDepth);
  glBindTexture(GL_TEXTURE_2D, 0);
  // From here on the device's back buffer is this framebuffer, not a window.
  m_pDevice->SetBackBuffer(m_nFramebuffer, u32(width), u32(height));

  cRenderStates::m_pDevice = m_pDevice;
  // The data folder is switched twice: the shaders come from shaderFolder, the render states'
  // files from runFolder. It is cleared before the second result is tested, so both outcomes leave
  // it unset.
  SetDeviceDataFolder(shaderFolder.c_str());
  if (GpuFailed(ConstantBufferPools_OnD3D10CreateDevice(m_pDevice)) ||
      GpuFailed(VertexBufferPools_OnD3D10CreateDevice(m_pDevice)) || GpuFailed(CreateShadersAndLayouts(m_pDevice))) {
    *error = "the device objects could not be created";
    return false;
  }
  SetDeviceDataFolder(runFolder.c_str());
  const GpuResult r = cRenderStates::OnD3D10CreateDevice(m_pDevice, false);
  SetDeviceDataFolder(nullptr);
  if (GpuFailed(r)) {
    *error = "the render states could not be created";
    return false;
  }
  // Tells Destroy that the render states exist and have to be released. A failure further down
  // still leaves that work to Destroy.
  m_bCreated = true;
  UpdateScreenAspect();

  BuildGlobePatchGrid();
  // Must come before LoadGlobeModels: it sets the patch buffer slots to null without releasing
  // them, while the loader releases whatever a slot holds before filling it.
  InitGlobeSurface();
  if (!LoadGlobeModels()) {
    *error = "the globe models are missing from " + runFolder + "/data";
    return false;
  }
  InitStarField();
  ResetSunAngles();
  MoonMesh_OnD3D10CreateDevice();
  LineVertexBuffer_OnD3D10CreateDevice();
  CloudFieldTexture_OnD3D10CreateDevice();
  InitQuadQueue();
  InitScreenFades();
  LoadCloudField();
  PlaceClouds();
  if (g_pGlobeCam == nullptr) InitGlobeCamera();
  // The size may differ from the one the camera was made for: rebuild its lens as a resize does.
  g_pGlobeCam->aspect = f32(width) / f32(height);
  BuildPerspectiveMatrix(g_pGlobeCam->projection, g_pGlobeCam->fov, g_pGlobeCam->aspect, g_pGlobeCam->nearZ,
                         g_pGlobeCam->farZ);
  return true;
}

// Returns at once without a device, so the destructor may follow an explicit call. The GL context
// must still be current, because GL names are deleted here. The objects made from the device go
// first, then the device, then the framebuffer it drew into.
void cGlobeHarness::Destroy() {
  if (m_pDevice == nullptr) return;
  CloudFieldTexture_OnD3D10DestroyDevice();
  LineVertexBuffer_OnD3D10DestroyDevice();
  MoonMesh_OnD3D10DestroyDevice();
  GlobeModels_OnD3D10DestroyDevice();
  if (m_bCreated) cRenderStates::OnD3D10DestroyDevice(false);
  ConstantBufferPools_OnD3D10DestroyDevice();
  VertexBufferPools_OnD3D10DestroyDevice();
  ReleaseShadersAndLayouts();
  cRenderStates::m_pDevice = nullptr;
  GpuDestroyDevice(m_pDevice);
  m_pDevice = nullptr;
  glDeleteFramebuffers(1, &m_nFramebuffer);
  glDeleteTextures(1, &m_nColour);
  glDeleteRenderbuffers(1, &m_nDepth);
  // Also drops the pointer to the data folder's text.
  render_inputs::FixedInputs() = render_inputs::cFixedInputs();
  m_bCreated = false;
}

void cGlobeHarness::SetView(const f32 globePoint[3], f32 zoom, f32 sunAngle) {
  g_fSunAngleOverride = -1.0f;
  g_fSunAngle = sunAngle;
  SetSunDirectionFromAngle(sunAngle, g_vSunDirection);
  render_inputs::FixedInputs().globeCursor[0] = globePoint[0];
  render_inputs::FixedInputs().globeCursor[1] = globePoint[1];
  render_inputs::FixedInputs().globeCursor[2] = globePoint[2];
  // The jump gets the zoom cut to a whole level, so the exact value is written back afterwards and
  // the position worked out from it: 1.5 jumps to level 1, then becomes 1.5.
  JumpCameraTo(globePoint[0], globePoint[1], globePoint[2], i32(zoom));
  g_fCameraZoom = zoom;
  g_pGlobeCam->UpdatePosition();
  PublishCameraFrameValues();
}

void cGlobeHarness::RenderFrame() {
  // The clock advances by the same amount each frame, whatever the real time, so a run can be
  // repeated. The millisecond clock steps by 16 while the deltas say 1/60 s: 60 frames add 960 ms,
  // not 1000.
  render_inputs::cFixedInputs& in = render_inputs::FixedInputs();
  in.realFrameCount = m_nFrame++;
  in.gameDeltaSeconds = 1.0f / 60.0f;
  in.realDeltaSeconds = 1.0f / 60.0f;
  in.gamePreviousTimeMs = in.gameTimeMs;
  in.gameTimeMs += 16;
  // The rings start over before the first buffer of the frame is taken from them.
  ResetConstantBufferRingsForFrame();
  ResetVertexBufferRings();
  cGpuDevice* dev = m_pDevice;
  cGpuBuffer* frame = g_cbFrame.GetNext();
  if (f32* p = static_cast<f32*>(MapRingBuffer(frame))) {
    p[0] = g_vSunDirection[0];
    p[1] = g_vSunDirection[1];
    p[2] = g_vSunDirection[2];
    p[3] = 0.05f;
    UnmapRingBuffer(frame);
  }
  dev->PSSetConstantBuffers(1, 1, &frame);

  cGpuRenderTargetView* main = cRenderStates::m_pRTView_Main_Screen;
  dev->OMSetRenderTargets(1, &main, cRenderStates::m_pDSV_Main_Screen);
  SetViewportToBackBuffer();
  UpdateClouds();
  static const f32 kBlack[4] = {0, 0, 0, 1};
  dev->ClearRenderTargetView(main, kBlack);
  dev->ClearDepthStencilView(cRenderStates::m_pDSV_Main_Screen, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, 1.0f, 0);
  static const f32 kZero[3] = {0, 0, 0};
  RenderStarField();
  RenderGlobeSurface(THREAD_SLOT_MAIN, g_pGlobeCam, kZero, false);
  RenderGlobeCloudLayer(THREAD_SLOT_MAIN, g_pGlobeCam, kZero, false);
  FlushQuadQueue(0, 0);
  // A second cloud pass, with the last argument true, for the closer views: it runs at zoom 1.5
  // but not at 2.0.
  if (g_fCameraZoom < 1.999f) RenderGlobeCloudLayer(THREAD_SLOT_MAIN, g_pGlobeCam, kZero, true);
  RenderSunGlowAndMoon(0);
  RenderGlobeAtmosphere(THREAD_SLOT_MAIN, g_pGlobeCam, kZero);
  RenderThinLines();
  RenderSunGlareDim();
  RenderSunSprite();
  if (m_pScreenLayers != nullptr) m_pScreenLayers(1);
  FlushQuadQueue(0, 1);
  RenderSceneFade();
  RenderScreenDim();
  FlushQuadQueue(0, 2);
  if (m_pScreenLayers != nullptr) m_pScreenLayers(0);
  RenderGlowSprites();
  FlushQuadQueue(0, 3);
  // Layer 3 has just been flushed; the queue is emptied so that the flush after the last stage
  // does not draw the same quads again.
  ResetQuadQueue();
  if (m_pScreenLayers != nullptr) {
    m_pScreenLayers(2);
    FlushQuadQueue(0, 3);
    RenderGlowSprites();
  }
  // Fade and gamma come last so that they cover the texts of the last stage too.
  RenderScreenFade();
  RenderGammaCorrection();
}

// Clears to alpha 0, where RenderFrame uses 1, so coverage written by the draw can be told from
// the background. The frame counter and the clock stay as they are. A failed read gives an empty
// vector.
std::vector<u8> cGlobeHarness::DrawAloneOnBlack(void (*draw)()) {
  cGpuRenderTargetView* main = cRenderStates::m_pRTView_Main_Screen;
  m_pDevice->OMSetRenderTargets(1, &main, cRenderStates::m_pDSV_Main_Screen);
  SetViewportToBackBuffer();
  static const f32 kBlack[4] = {0, 0, 0, 0};
  m_pDevice->ClearRenderTargetView(main, kBlack);
  m_pDevice->ClearDepthStencilView(cRenderStates::m_pDSV_Main_Screen, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, 1.0f, 0);
  ResetConstantBufferRingsForFrame();
  ResetVertexBufferRings();
  draw();
  std::vector<u8> rgba(size_t(m_nWidth) * m_nHeight * 4);
  if (!m_pDevice->ReadPixels(main, 0, 0, u32(m_nWidth), u32(m_nHeight), rgba.data())) rgba.clear();
  return rgba;
}

bool cGlobeHarness::ReadBackBuffer(std::vector<u8>* rgba) {
  // Sized and zeroed on each call, so the caller's vector may hold anything beforehand.
  rgba->assign(size_t(m_nWidth) * m_nHeight * 4, 0);
  return m_pDevice->ReadPixels(m_pDevice->BackBufferRenderTargetView(), 0, 0, u32(m_nWidth), u32(m_nHeight),
                               rgba->data());
}

bool cGlobeHarness::WritePng(const std::string& path) {
  std::vector<u8> rgba;
  // If the read fails, no file is written.
  return ReadBackBuffer(&rgba) && WriteRgbaPng(path, m_nWidth, m_nHeight, rgba);
}
