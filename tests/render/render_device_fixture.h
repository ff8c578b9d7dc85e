/*
 * Gives each drawing test a fresh device at 1024 by 768, with pools, shaders and render states
 * built on it, then lets the test read back the draws it recorded. Setup and teardown pass through
 * the same pair of create and destroy helpers, which work on global renderer state, so one set of
 * objects can exist at a time. The device objects go before the device itself.
 */
#pragma once
// The game's device objects over a recording device (or a GL one), for the drawing tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "render/shader_library.h"
#include "game/shell.h"
#include "platform/gpu/gpu.h"
#include "render/buffer_rings.h"
#include "render/render_states.h"
#include "render_test_util.h"

class cRenderDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pDevice = GpuCreateDevice(GPU_BACKEND_RECORDING);
    ASSERT_NE(m_pDevice, nullptr);
    ASSERT_TRUE(CreateObjects(m_pDevice, 1024, 768));
  }
  void TearDown() override {
    DestroyObjects();
    // TearDown runs even when an assertion in SetUp failed, so the device may still be null here.
    if (m_pDevice != nullptr) GpuDestroyDevice(m_pDevice);
  }
  bool CreateObjects(cGpuDevice* device, i32 w, i32 h) {
    // The size goes into both the globals and the fixed inputs so that the two agree before
    // anything is created from them.
    g_nBackBufferWidth = w;
    g_nBackBufferHeight = h;
    inputs->backBufferWidth = w;
    inputs->backBufferHeight = h;
    cRenderStates::m_pDevice = device;
    SetDeviceDataFolder(TELVARO_SOURCE_DIR);
    if (GpuFailed(ConstantBufferPools_OnD3D10CreateDevice(device)) ||
        GpuFailed(VertexBufferPools_OnD3D10CreateDevice(device)) || GpuFailed(CreateShadersAndLayouts(device)))
      return false;
    // Shaders load from the source tree above; the render states are then created against a
    // temporary folder named by process id, so parallel test processes don't share one.
    const std::string empty = (std::filesystem::temp_directory_path() / ("telvaro-render-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(empty + "/textures");
    SetDeviceDataFolder(empty.c_str());
    const bool ok = !GpuFailed(cRenderStates::OnD3D10CreateDevice(device, false));
    SetDeviceDataFolder(nullptr);
    m_bCreated = ok;
    UpdateScreenAspect();
    if (ok) {
      // The frame render draws into the scene target.
      cGpuRenderTargetView* main = cRenderStates::m_pRTView_Main_Screen;
      device->OMSetRenderTargets(1, &main, cRenderStates::m_pDSV_Main_Screen);
      SetViewportToBackBuffer();
    }
    return ok;
  }
  void DestroyObjects() {
    // A second call does nothing, so a test may destroy the objects itself before TearDown.
    if (!m_bCreated) return;
    cRenderStates::OnD3D10DestroyDevice(false);
    ConstantBufferPools_OnD3D10DestroyDevice();
    VertexBufferPools_OnD3D10DestroyDevice();
    ReleaseShadersAndLayouts();
    cRenderStates::m_pDevice = nullptr;
    m_bCreated = false;
  }
  // A small texture and its view to queue items with.
  cGpuShaderResourceView* MakeView() {
    sGpuTexture2DDesc d;
    d.m_nWidth = d.m_nHeight = 4;
    cGpuTexture2D* t = nullptr;
    EXPECT_EQ(m_pDevice->CreateTexture2D(d, nullptr, &t), GPU_OK);
    cGpuShaderResourceView* v = nullptr;
    EXPECT_EQ(m_pDevice->CreateShaderResourceView(t, &v), GPU_OK);
    t->Release();
    // The fixture owns the view and releases it in its destructor; callers must not.
    m_aViews.push_back(v);
    return v;
  }
  // The pointers refer to the device's own records, so call this again after clearing them.
  std::vector<const sGpuRecordedCall*> Draws() const {
    std::vector<const sGpuRecordedCall*> out;
    for (const sGpuRecordedCall& c : m_pDevice->RecordedCalls())
      if (c.m_eKind == GPU_CALL_DRAW || c.m_eKind == GPU_CALL_DRAW_INDEXED) out.push_back(&c);
    return out;
  }
  ~cRenderDeviceTest() override {
    for (cGpuShaderResourceView* v : m_aViews) v->Release();
  }
  cFixedRenderInputs inputs;
  cGpuDevice* m_pDevice = nullptr;
  bool m_bCreated = false;
  std::vector<cGpuShaderResourceView*> m_aViews;
};
