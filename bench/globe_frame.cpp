// The frame render of the globe alone (sky, surface, clouds, atmosphere, sun and the screen passes)
// on the GL backend, at 1024 × 768 and 1600 × 900: frames per second and milliseconds per frame,
// median and 95th percentile. With "--screenshots <folder>" it also writes the standard views as PNG.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/camera_control.h"
#include "render/globe_harness_local.h"

namespace {

SDL_Window* OpenGlWindow() {
  if (SDL_getenv("SDL_VIDEODRIVER") == nullptr) SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* w = SDL_CreateWindow("globe frame", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (w == nullptr || SDL_GL_CreateContext(w) == nullptr) return nullptr;
  return w;
}

// Europe from the start view, latitude and longitude in degrees.
void PointOf(f64 latDeg, f64 lonDeg, f32 out[3]) {
  const f64 lat = latDeg * 3.14159265358979 / 180.0, lon = lonDeg * 3.14159265358979 / 180.0;
  out[0] = f32(std::cos(lat) * std::cos(lon));
  out[1] = f32(-std::cos(lat) * std::sin(lon));
  out[2] = f32(std::sin(lat));
}

// The sun angle that puts the sun over a longitude (the sun circles the z axis).
f32 SunOver(f64 lonDeg) {
  f32 p[3];
  PointOf(0.0, lonDeg, p);
  return f32(std::atan2(p[0], p[1]));
}

}  // namespace

int main(int argc, char** argv) {
  std::string shots;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--screenshots") == 0) shots = argv[i + 1];
  if (OpenGlWindow() == nullptr) {
    std::fprintf(stderr, "globe_frame: no GL 3.3 core context: %s\n", SDL_GetError());
    return 1;
  }
  const std::string run = TELVARO_RUN_DIR;
  struct cSize {
    i32 w, h;
  } sizes[] = {{1024, 768}, {1600, 900}};
  for (const cSize& s : sizes) {
    cGlobeHarness harness;
    std::string err;
    if (!harness.Create(s.w, s.h, run, run, &err)) {
      std::fprintf(stderr, "globe_frame: %s\n", err.c_str());
      return 1;
    }
    f32 europe[3];
    PointOf(45.4, 7.7, europe);
    harness.SetView(europe, 2.0f, SunOver(20.0));
    for (int i = 0; i < 8; ++i) harness.RenderFrame();
    std::vector<f64> ms;
    std::vector<u8> pixels;
    for (int i = 0; i < 60; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      harness.RenderFrame();
      harness.ReadBackBuffer(&pixels);  // waits for the frame to finish
      ms.push_back(std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    const f64 median = ms[ms.size() / 2], p95 = ms[size_t(f64(ms.size()) * 0.95)];
    std::printf("globe frame %dx%d: median %.2f ms (%.1f fps), p95 %.2f ms (%.1f fps)\n", s.w, s.h, median,
                1000.0 / median, p95, 1000.0 / p95);
    if (!shots.empty() && s.w == 1600) {
      struct cShot {
        const char* name;
        f64 lat, lon;
        f32 zoom;
        f64 sunLon;
      } views[] = {
          {"start_europe", 45.4, 7.7, 2.0f, 20.0},
          {"coast_close", 43.3, 5.4, -1.0f, 10.0},
          {"night_lights", 48.0, 5.0, 2.0f, -150.0},
          {"sun_and_stars", 10.0, -40.0, 5.0f, 118.0},
          {"terminator", 35.0, 60.0, 3.0f, 0.0},
          {"north_pole", 50.0, 10.0, 4.0f, 20.0},
          {"pole_above", 89.0, 10.0, 3.0f, 20.0},
      };
      for (const cShot& v : views) {
        f32 p[3];
        PointOf(v.lat, v.lon, p);
        harness.SetView(p, v.zoom, SunOver(v.sunLon));
        for (int i = 0; i < 6; ++i) harness.RenderFrame();
        const std::string path = shots + "/" + v.name + ".png";
        std::printf("globe_frame: %s %s\n", path.c_str(), harness.WritePng(path) ? "written" : "FAILED");
      }
    }
  }
  return 0;
}
