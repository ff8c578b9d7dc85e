#pragma once
// The wind under the clouds: velocity and pressure of a small fluid on a periodic 64 × 64 grid, loaded
// at every level start and stepped once a frame on the cloud thread, stirred by random wind strokes
// and pressure bumps and pushed outward by nuclear blasts.
#include <cstddef>

#include "core/types.h"

enum : i32 {
  WIND_GRID = 64,
  WIND_GRID_STRIDE = 66,  // a wrap border on every side
  WIND_STROKE_CAPACITY = 16,
  CLOUD_FIELD_FILE_BYTES = 3 * WIND_GRID_STRIDE * WIND_GRID_STRIDE * 4,  // 52,272
};

struct cWindField {
  f32 u[WIND_GRID_STRIDE][WIND_GRID_STRIDE];
  f32 v[WIND_GRID_STRIDE][WIND_GRID_STRIDE];
  f32 p[WIND_GRID_STRIDE][WIND_GRID_STRIDE];
};
struct cWindStroke {
  f32 x0, y0, x1, y1;  // field coordinates 0..1
  f32 strength;        // left to spend
};
struct cCloudStepParams {
  f32 step;  // game hours of this step
  f32 hourTo;
  f32 hourFrom;
  f32 zoomFactor;  // computed on the main thread so the cloud thread never reads the camera zoom
};

extern cWindField g_WindField;
extern cWindStroke g_aWindStrokes[WIND_STROKE_CAPACITY];
extern i32 g_nWindStrokes;
extern cCloudStepParams g_CloudStepParams;

// Level start. LoadCloudField returns false (and sets a field at rest, pressure 1) when the file is
// missing, short or holds non-finite values.
bool LoadCloudField();
bool ParseCloudField(const u8* bytes, size_t size, cWindField* out);
// Writes CLOUD_FIELD_FILE_BYTES bytes (the generator and tests use it).
void EncodeCloudField(const cWindField& field, u8* out);
void SetWindFieldAtRest(cWindField* field);
void ResetWindEvents();
void StartCloudFieldStep();
// Level-start writers call this first: waits for a step that the last UpdateClouds started.
void WaitForCloudFieldStep();
// The cloud worker thread's body: steps the field whenever the main thread hands it over (it returns
// once the worker threads are stopping).
void CloudFieldThreadProc();

// The thread's work (dt is already scaled by the zoom factor inside StepWindFieldScaled).
void StepWindField(f32 step);
void StepWindFieldScaled(f32 dt);
void UpdateWindEvents(f32 hourTo, f32 hourFrom, f32 step);
void AddRandomWindEvent();
// The field at a point of 0..1 each way: velocity and (when p is given) pressure.
void SampleWindField(f32 x, f32 y, f32* u, f32* v, f32* p = nullptr);
void PushWindFromBlast(f32 x, f32 y);
void WrapVelocityBorders();
void WrapGridBorders(f32 grid[WIND_GRID_STRIDE][WIND_GRID_STRIDE]);
f32 GetCloudZoomFactor();
f32 GetCloudZoomFactorForZoom(f32 zoom);
void AddPressureBump(f32 x, f32 y, f32 radius, f32 amount);
bool AddWindStroke(cWindStroke* stroke, f32 step);
bool AppendWindStroke(const cWindStroke& stroke);
// hourTo for a step: the calendar's hour of day unless the day wrapped or it did not move far enough.
f32 ComputeCloudStepHourTo(f32 hourOfDay, f32 hourFrom, f32 step);
