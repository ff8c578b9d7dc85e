#pragma once
// Moves the globe camera once a frame (zoom steps eased into a continuous zoom, scripted flights, the
// idle swing, following the globe cursor) and publishes the frame's camera values.
#include <cstdio>

#include "core/types.h"

class cGlobeCam;

extern f32 g_fCameraZoom;  // -2 (closest) to 5 (farthest)
extern i32 g_iCameraZoomTarget;
extern f32 g_fCameraZoomSpeed;
extern u8 g_bCameraZoomHeld;
extern u8 g_bRestoreZoomSpeedOnSettle;
extern u8 g_bIdleDriftAllowed;
extern u8 g_bIdleDriftAllowedByTutorial;
extern i32 g_nZoomInCount;
extern i32 g_nZoomOutCount;
extern u8 g_bZoomAtLimit;
extern u32 g_nCameraFlyStartTime;
extern f32 g_vCameraPosition[3];
extern f32 g_vCameraViewDir[3];
extern f32 g_mView[16];
extern f32 g_mViewProjection[16];

struct cCameraSnapshot {
  i32 zoomTarget;
  f32 zoom;
  f32 globePoint[3];
  f32 cursor[3];
  u8 valid;
  void Capture();
  void Restore();
};

enum : i32 { CAMERA_STATE_BYTES = 15 };

void InitGlobeCamera();
void ResetCameraZoomState();
f32 GetZoomScale(f32 zoom);
void UpdateGlobeCameraControl(i32 slot);
void StartCameraFlyTo(f32 x, f32 y, f32 z, i32 zoomLevel, i32 followUpMs, bool thenCursor, i32 durationMs);
void JumpCameraTo(f32 x, f32 y, f32 z, i32 zoomLevel);
bool IsCameraFlying();
f64 GetCameraFlyProgress();
void SnapCameraZoomTarget();
bool IsCameraZoomSettled();
// Publishes g_vCameraPosition, g_vCameraViewDir, g_mView and g_mViewProjection from the globe camera.
void PublishCameraFrameValues();

// The save-game block: 15 bytes.
void EncodeCameraState(u8 out[CAMERA_STATE_BYTES]);
bool DecodeCameraState(const u8 in[CAMERA_STATE_BYTES]);  // values clamped to their ranges
bool WriteCameraState(std::FILE* file);
bool ReadCameraState(std::FILE* file);
