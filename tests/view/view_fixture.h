#pragma once
// The world view's tests: a fresh world (as the world's tests set it up) over the recording device
// with the game's device objects, the shared tile meshes and a globe camera looking at (1, 0, 0).
#include <gtest/gtest.h>

#include <cstring>

#include "render/camera_control.h"
#include "render/cameras.h"
#include "tests/render/render_device_fixture.h"
#include "tests/world/world_fixture.h"
#include "view/meshes.h"
#include "view/mini_renders.h"
#include "view/tiles.h"

class ViewTest : public cRenderDeviceTest {
 protected:
  void SetUp() override {
    cRenderDeviceTest::SetUp();
    m_World.SetUp();
    ASSERT_TRUE(TileMeshes_OnD3D10CreateDevice(m_pDevice));
    ResetTileQueues();
    ResetMiniRenderPool();
    m_SavedCam = g_pGlobeCam;
    std::memset(static_cast<void*>(&m_Cam), 0, sizeof(m_Cam));
    m_Cam.fov = 0.8f;
    m_Cam.aspect = 4.0f / 3.0f;
    m_Cam.nearZ = 1.0f;
    m_Cam.farZ = 2000.0f;
    BuildPerspectiveMatrix(m_Cam.projection, m_Cam.fov, m_Cam.aspect, m_Cam.nearZ, m_Cam.farZ);
    const f32 r[3] = {0, 1, 0}, u[3] = {0, 0, 1}, f[3] = {-1, 0, 0}, e[3] = {600, 0, 0};
    m_Cam.BuildView(r, u, f, e);
    for (int j = 0; j < 3; ++j) m_Cam.eye[j] = e[j], m_Cam.forward[j] = f[j], m_Cam.lookAt[j] = 0.0f;
    g_pGlobeCam = &m_Cam;
    g_fCameraZoom = 0.0f;
  }
  void TearDown() override {
    ResetMiniRenderPool();
    TileMeshes_OnD3D10DestroyDevice();
    g_pGlobeCam = m_SavedCam;
    m_World.TearDown();
    cRenderDeviceTest::TearDown();
  }
  struct cWorld : WorldTest {
    void SetUp() override { WorldTest::SetUp(); }
    void TearDown() override { WorldTest::TearDown(); }
    void TestBody() override {}
    using WorldTest::Army;
    using WorldTest::Facility;
  } m_World;
  cGlobeCam m_Cam;
  cGlobeCam* m_SavedCam = nullptr;
};
