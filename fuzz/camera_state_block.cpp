// The camera's save-game block on arbitrary bytes: whatever it holds, the zoom state comes out within
// its ranges.
#include <cmath>
#include <cstring>

#include "render/camera_control.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (size < size_t(CAMERA_STATE_BYTES)) return 0;
  u8 block[CAMERA_STATE_BYTES];
  std::memcpy(block, data, sizeof(block));
  DecodeCameraState(block);
  if (!(g_fCameraZoom >= -2.0f && g_fCameraZoom <= 5.0f)) __builtin_trap();
  if (g_iCameraZoomTarget < -2 || g_iCameraZoomTarget > 5) __builtin_trap();
  if (!std::isfinite(g_fCameraZoomSpeed) || g_fCameraZoomSpeed < 0.0f) __builtin_trap();
  return 0;
}
