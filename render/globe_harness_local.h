#pragma once
// A self-contained globe view over a GL device for the frame benchmark and the pixel tests: the
// device objects, the globe data from a run folder, a back buffer of its own, and the globe's part of
// the frame render (sky, surface, clouds, atmosphere, sun, fades and the gamma pass).
#include <string>
#include <vector>

#include "core/types.h"

class cGpuDevice;

class cGlobeHarness {
 public:
  // Needs a current GL 3.3 core context. shaderFolder holds shaders/, runFolder textures/ and data/.
  bool Create(i32 width, i32 height, const std::string& shaderFolder, const std::string& runFolder,
              std::string* error);
  void Destroy();
  ~cGlobeHarness() { Destroy(); }

  // Places the camera over a globe point at a zoom level and the sun at an angle.
  void SetView(const f32 globePoint[3], f32 zoom, f32 sunAngle);
  // Ticks the clouds and the camera once (frame counter, cloud targets) and draws a frame.
  void RenderFrame();
  // Called with the frame's screen layers where the game draws them: 1 before the screen sprites are
  // flushed (the 2D lines and the first texts), 0 after the dim, 2 last (the texts on top). Callers
  // from the floors above draw their lines and texts here.
  void SetScreenLayers(void (*layers)(i32 stage)) { m_pScreenLayers = layers; }
  // The scene target after a clear to black and one draw on its own (fresh buffer rings), RGBA rows
  // top first: for comparing two ways of drawing the same pass.
  std::vector<u8> DrawAloneOnBlack(void (*draw)());
  // RGBA rows of the back buffer, top row first.
  bool ReadBackBuffer(std::vector<u8>* rgba);
  bool WritePng(const std::string& path);
  cGpuDevice* Device() const { return m_pDevice; }
  i32 Width() const { return m_nWidth; }
  i32 Height() const { return m_nHeight; }

 private:
  cGpuDevice* m_pDevice = nullptr;
  u32 m_nFramebuffer = 0, m_nColour = 0, m_nDepth = 0;
  i32 m_nWidth = 0, m_nHeight = 0;
  u32 m_nFrame = 0;
  bool m_bCreated = false;
  void (*m_pScreenLayers)(i32 stage) = nullptr;
};

