// The wind field under the clouds: a small periodic fluid stepped on the cloud thread.
#include "render/wind_field.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "core/files.h"
#include "core/worker_threads.h"
#include "render/camera_control.h"
#include "render/render_inputs_local.h"
#include "render/render_math_local.h"

// Steps a wrapping grid of velocity (u, v) and pressure p, and stirs it with strokes, pressure
// bumps and blasts. StartCloudFieldStep fills g_CloudStepParams and wakes the cloud thread, which
// steps the field, applies the strokes and signals that it is done; without that thread the same
// work runs in place. The field and the stroke list are shared without a lock, so the main thread
// must call WaitForCloudFieldStep before touching them. Cells 1 to N are the real grid, and the
// rows and columns around them are copies of the opposite edge.
cWindField g_WindField;
cWindStroke g_aWindStrokes[WIND_STROKE_CAPACITY];
i32 g_nWindStrokes = 0;
cCloudStepParams g_CloudStepParams = {0.0f, 0.0f, 0.0f, 1.0f};

namespace {
constexpr i32 N = WIND_GRID;
typedef f32 tGrid[WIND_GRID_STRIDE][WIND_GRID_STRIDE];
tGrid s_U, s_V, s_P;  // scratch grids of the step, cloud thread only

// True from StartCloudFieldStep handing a step to the cloud thread until the main thread has waited
// for it to finish; main thread only.
bool s_bStepOutstanding = false;

// Gives the shortest way round a field that repeats after 1: a difference of 0.8 becomes -0.2.
f32 Wrap01Half(f32 d) {
  while (d > 0.5f) d -= 1.0f;
  while (d < -0.5f) d += 1.0f;
  return d;
}
// Corrects by a single turn, enough for differences within ±1.5, such as those between two
// positions in 0 to 1.
f32 CorrectOnce(f32 d) {
  if (d > 0.5f) return d - 1.0f;
  if (d < -0.5f) return d + 1.0f;
  return d;
}

// Grid index of a traced coordinate, brought onto 0..63 by a true modulo so that no velocity, however
// large, reads outside the grid.
i32 WrapIndex(i32 i) {
  // The remainder keeps the sign of i, so -1 stays -1 and the next line makes it 63.
  i %= N;
  return i < 0 ? i + N : i;
}

// Also reads column i + 1 and row j + 1. With indices of 0 to 63 it touches 0 to 64, so the border
// at 0 must be up to date.
f32 Bilinear(const tGrid g, i32 i, i32 j, f32 fx, f32 fy) {
  return (g[j][i] * (1.0f - fx) + g[j][i + 1] * fx) * (1.0f - fy) +
         (g[j + 1][i] * (1.0f - fx) + g[j + 1][i + 1] * fx) * fy;
}

void Trace(f32 x, f32 y, i32* i, i32* j, f32* fx, f32* fy) {
  if (!std::isfinite(x)) x = 0.0f;
  if (!std::isfinite(y)) y = 0.0f;
  // Floor, not truncation, keeps the fraction positive left of the grid: -0.25 gives -1 and 0.75,
  // which wraps to index 63, three quarters of the way to 64.
  const f32 fi = std::floor(x), fj = std::floor(y);
  *fx = x - fi;
  *fy = y - fj;
  // Large values are first brought near the grid in float so the integer conversion is defined.
  *i = WrapIndex(i32(std::fmod(fi, f32(N))));
  *j = WrapIndex(i32(std::fmod(fj, f32(N))));
}

// Six times in ten it queues a stroke that acts over many steps; otherwise it changes the pressure
// at once. A stroke that finds the list full is dropped.
void RandomEvent() {
  const f32 r = render_inputs::RandomFloat(0.0f, 1.0f);
  if (r < 0.6f) {
    cWindStroke s;
    s.x0 = render_inputs::RandomFloat(0.0f, 1.0f);
    s.y0 = render_inputs::RandomFloat(0.0f, 1.0f);
    s.x1 = render_inputs::RandomFloat(0.0f, 1.0f);
    s.y1 = render_inputs::RandomFloat(0.0f, 1.0f);
    s.strength = render_inputs::RandomFloat(0.02f, 0.1f);
    AppendWindStroke(s);
  } else {
    const f32 amount = render_inputs::RandomFloat(-0.3f, 0.3f);
    const f32 radius = render_inputs::RandomFloat(0.03f, 0.23f);
    const f32 y = render_inputs::RandomFloat(0.0f, 1.0f);
    const f32 x = render_inputs::RandomFloat(0.0f, 1.0f);
    AddPressureBump(x, y, radius, amount);
  }
}
}  // namespace

bool LoadCloudField() {
  // The cloud thread may still be writing the field that is replaced below.
  WaitForCloudFieldStep();
  static const char* kPath = "data//cloudfield";
  std::FILE* f = render_inputs::OpenGameFile(kPath);
  u8* bytes = new u8[CLOUD_FIELD_FILE_BYTES];
  bool ok = false;
  const char* problem = "missing";
  if (f != nullptr) {
    // Just the expected bytes are read, so a longer file is accepted and its tail ignored.
    ok = std::fread(bytes, 1, CLOUD_FIELD_FILE_BYTES, f) == size_t(CLOUD_FIELD_FILE_BYTES);
    problem = "too short";
    std::fclose(f);
  }
  // Parsing into a separate field keeps a refused file's values out of g_WindField.
  cWindField* parsed = new cWindField;
  if (ok) {
    ok = ParseCloudField(bytes, CLOUD_FIELD_FILE_BYTES, parsed);
    problem = "refused: a value is not finite";
  }
  if (ok) {
    g_WindField = *parsed;
  } else {
    // A missing, short or damaged field starts at rest rather than stirring the clouds with NaNs.
    ReportDataFileProblem(render_inputs::GameFilePath(kPath).c_str(), "%s; the wind starts at rest", problem);
    SetWindFieldAtRest(&g_WindField);
  }
  delete parsed;
  delete[] bytes;
  return ok;
}

bool AppendWindStroke(const cWindStroke& stroke) {
  if (g_nWindStrokes >= WIND_STROKE_CAPACITY) return false;
  g_aWindStrokes[g_nWindStrokes++] = stroke;
  return true;
}

void AddRandomWindEvent() { RandomEvent(); }

// Empties the stroke list and adds ten fresh events. The field itself is not cleared, so bumps
// land on whatever it holds.
void ResetWindEvents() {
  WaitForCloudFieldStep();
  g_nWindStrokes = 0;
  for (int i = 0; i < 10; ++i) RandomEvent();
}

f32 GetCloudZoomFactorForZoom(f32 zoom) { return render_math::MapRangeClampedLocal(zoom, 0.0f, 0.05f, 3.0f, 1.0f); }
f32 GetCloudZoomFactor() { return GetCloudZoomFactorForZoom(g_fCameraZoom); }

// Keeps the end at least one step after the start, also over midnight: from 23.9 with the clock at
// 0.1 and a step of 0.2 it gives 24.1, not a time before the start.
f32 ComputeCloudStepHourTo(f32 hourOfDay, f32 hourFrom, f32 step) {
  return hourOfDay > hourFrom + step ? hourOfDay : hourFrom + step;
}

void StartCloudFieldStep() {
  const f32 dt = render_inputs::GameDeltaSeconds();
  const f32 scale = render_inputs::CalendarTimeScale();
  const f32 a = 2.0f * dt * scale, b = 2.0f * dt;
  // The larger of the two keeps the clouds moving at normal pace when the calendar is slowed or
  // stopped.
  const f32 step = a > b ? a : b;
  const f32 hourFrom = render_inputs::CalendarPreviousHour();
  g_CloudStepParams.step = step;
  g_CloudStepParams.hourFrom = hourFrom;
  g_CloudStepParams.hourTo = ComputeCloudStepHourTo(render_inputs::CalendarHourOfDay(), hourFrom, step);
  g_CloudStepParams.zoomFactor = GetCloudZoomFactor();
  if (!g_bCloudThreadRunning.load(std::memory_order_acquire)) {
    // Without the cloud thread (tools, tests, a failed start) the step runs here.
    const cCloudStepParams& p = g_CloudStepParams;
    StepWindFieldScaled(p.step * p.zoomFactor);
    UpdateWindEvents(p.hourTo, p.hourFrom, p.step);
    return;
  }
  s_bStepOutstanding = true;
  // Set last, because the thread copies g_CloudStepParams as soon as it wakes. The previous step
  // must have been waited for before the parameters are overwritten.
  g_hCloudStepEvent.Set();
}

void WaitForCloudFieldStep() {
  // With no step handed over there is no done signal to come, and waiting would block.
  if (!s_bStepOutstanding) return;
  s_bStepOutstanding = false;
  // The thread sets the done event also when it ends, so this never waits for a thread that is gone.
  if (g_bCloudThreadRunning.load(std::memory_order_acquire)) g_hCloudDoneEvent.Wait();
}

void CloudFieldThreadProc() {
  for (;;) {
    g_hCloudStepEvent.Wait();
    // Checked after waking, so whoever stops the thread must also set the step event.
    if (g_bWorkerThreadsStopping.load(std::memory_order_acquire)) return;
    const cCloudStepParams params = g_CloudStepParams;
    StepWindFieldScaled(params.step * params.zoomFactor);
    UpdateWindEvents(params.hourTo, params.hourFrom, params.step);
    g_hCloudDoneEvent.Set();
  }
}

void WrapGridBorders(f32 g[WIND_GRID_STRIDE][WIND_GRID_STRIDE]) {
  for (i32 c = 0; c < WIND_GRID_STRIDE; ++c) {
    g[0][c] = g[N][c];
    g[N + 1][c] = g[1][c];
  }
  // Runs after the rows and over the border rows too, which gets the corners right: g[0][0] takes
  // g[0][N], by then a copy of g[N][N].
  for (i32 r = 0; r < WIND_GRID_STRIDE; ++r) {
    g[r][0] = g[r][N];
    g[r][N + 1] = g[r][1];
  }
}

void WrapVelocityBorders() {
  WrapGridBorders(g_WindField.u);
  WrapGridBorders(g_WindField.v);
}

void StepWindField(f32 step) { StepWindFieldScaled(step * GetCloudZoomFactor()); }

// One step in a fixed order: pressure drives velocity, velocity changes pressure, both are
// smoothed and carried along the wind, then the wind is turned and damped. The scratch grids hold
// each pass's input, so a cell does not read neighbours already changed in the same pass.
void StepWindFieldScaled(f32 dt) {
  tGrid& u = g_WindField.u;
  tGrid& v = g_WindField.v;
  tGrid& p = g_WindField.p;
  // Strokes, bumps and blasts write to the inner cells alone, so the borders are refreshed before
  // neighbours are read.
  WrapVelocityBorders();
  WrapGridBorders(p);
  for (i32 r = 1; r <= N; ++r)
    for (i32 c = 1; c <= N; ++c) {
      // The wind speeds up from high towards low pressure: a higher value on the right lowers u.
      u[r][c] -= 0.1f * dt * (p[r][c + 1] - p[r][c - 1]);
      v[r][c] -= 0.1f * dt * (p[r + 1][c] - p[r - 1][c]);
    }
  for (i32 r = 1; r <= N; ++r)
    for (i32 c = 1; c <= N; ++c)
      p[r][c] -= 0.1f * dt * ((u[r][c + 1] - u[r][c - 1]) + (v[r + 1][c] - v[r - 1][c]));
  std::memcpy(s_U, u, sizeof(tGrid));
  std::memcpy(s_V, v, sizeof(tGrid));
  std::memcpy(s_P, p, sizeof(tGrid));

  // As powers of dt, these give the same decay over two half steps as over one whole step. For dt
  // = 1, a is 0.1 and b is 0.005.
  const f32 a = 1.0f - std::pow(0.9f, dt), b = 1.0f - std::pow(0.995f, dt);
  for (i32 r = 1; r <= N; ++r)
    for (i32 c = 1; c <= N; ++c) {
      const f32 mean = (s_P[r - 1][c] + s_P[r + 1][c] + s_P[r][c - 1] + s_P[r][c + 1]) * 0.25f;
      // Moves towards the neighbours' mean, then towards the resting pressure of 1. With dt = 1, a
      // cell of 2 among neighbours of 1 becomes 1.9 and then 1.8955.
      const f32 q = s_P[r][c] + (mean - s_P[r][c]) * a;
      p[r][c] = q + (1.0f - q) * b;
    }
  WrapGridBorders(p);
  std::memcpy(s_P, p, sizeof(tGrid));

  for (i32 r = 1; r <= N; ++r)
    for (i32 c = 1; c <= N; ++c) {
      i32 i, j;
      f32 fx, fy;
      // Looks back to where the air came from, which stays bounded for large steps because it
      // interpolates existing values. At column 1 with u = 2 and dt = 0.5 it reads column 0, the
      // copy of column 64.
      Trace(f32(c) - u[r][c] * dt, f32(r) - v[r][c] * dt, &i, &j, &fx, &fy);
      p[r][c] = Bilinear(s_P, i, j, fx, fy);
    }
  WrapGridBorders(p);

  for (i32 r = 1; r <= N; ++r)
    for (i32 c = 1; c <= N; ++c) {
      const f32 mu = (s_U[r - 1][c] + s_U[r + 1][c] + s_U[r][c - 1] + s_U[r][c + 1]) * 0.25f;
      const f32 mv = (s_V[r - 1][c] + s_V[r + 1][c] + s_V[r][c - 1] + s_V[r][c + 1]) * 0.25f;
      u[r][c] = s_U[r][c] + (mu - s_U[r][c]) * a;
      v[r][c] = s_V[r][c] + (mv - s_V[r][c]) * a;
    }
  WrapVelocityBorders();
  std::memcpy(s_U, u, sizeof(tGrid));
  std::memcpy(s_V, v, sizeof(tGrid));

  for (i32 r = 1; r <= N; ++r)
    for (i32 c = 1; c <= N; ++c) {
      i32 i, j;
      f32 fx, fy;
      // The path comes from the scratch copies because u and v are being overwritten in this loop.
      Trace(f32(c) - s_U[r][c] * dt, f32(r) - s_V[r][c] * dt, &i, &j, &fx, &fy);
      u[r][c] = Bilinear(s_U, i, j, fx, fy);
      v[r][c] = Bilinear(s_V, i, j, fx, fy);
    }

  const f32 k = 0.03f * dt;
  const f32 damp = std::pow(0.99f, dt);
  for (i32 r = 1; r <= N; ++r)
    for (i32 c = 1; c <= N; ++c) {
      // Both old values are needed for the turn. It lengthens the vector very slightly, which the
      // damping outweighs: for dt = 1 about 1.00045 times 0.99.
      const f32 u0 = u[r][c], v0 = v[r][c];
      u[r][c] = (u0 + k * v0) * damp;
      v[r][c] = (v0 - k * u0) * damp;
    }
  for (i32 r = 0; r < WIND_GRID_STRIDE; ++r)
    for (i32 c = 0; c < WIND_GRID_STRIDE; ++c)
      if (p[r][c] < 0.0f) p[r][c] = 0.0f;
}

void UpdateWindEvents(f32 hourTo, f32 hourFrom, f32 step) {
  for (i32 i = 0; i < g_nWindStrokes;) {
    if (AddWindStroke(&g_aWindStrokes[i], step)) {
      // Closes the gap in order and leaves i alone, since the next stroke now sits there.
      for (i32 k = i + 1; k < g_nWindStrokes; ++k) g_aWindStrokes[k - 1] = g_aWindStrokes[k];
      --g_nWindStrokes;
    } else {
      ++i;
    }
  }
  // One event when the step enters another three-hour block: 2.9 to 3.1 goes from block 0 to 1.
  // Hours past 24 work too, as 23.9 to 24.1 goes from 7 to 8.
  if (i32(std::trunc(hourTo)) / 3 != i32(std::trunc(hourFrom)) / 3) RandomEvent();
}

bool AddWindStroke(cWindStroke* s, f32 step) {
  // Strength is spent evenly over time: 0.1 at a step of 0.5 loses 0.0025 a call and lasts about
  // 40 calls. The last call applies just the remainder.
  f32 amount = 0.005f * step;
  bool spent = false;
  if (amount > s->strength) {
    amount = s->strength;
    spent = true;
  }
  s->strength -= amount;
  f32 dx = Wrap01Half(s->x1 - s->x0), dy = Wrap01Half(s->y1 - s->y0);
  const f32 len = std::sqrt(dx * dx + dy * dy);
  // A stroke without length has no direction to divide out. Its strength has already been reduced,
  // so it still runs out and leaves the list.
  if (!(len > 0.0f)) return spent;
  dx /= len;
  dy /= len;
  for (i32 j = 0; j < N; ++j)
    for (i32 i = 0; i < N; ++i) {
      const f32 ox = Wrap01Half(f32(i) / 64.0f - s->x0), oy = Wrap01Half(f32(j) / 64.0f - s->y0);
      const f32 along = ox * dx + oy * dy;
      const f32 across2 = ox * ox + oy * oy - along * along;
      // Rounding can push the squared distance slightly below zero for a cell on the line, and its
      // root would be NaN.
      const f32 across = std::sqrt(across2 > 0.0f ? across2 : 0.0f);
      if (!(across < 0.06f && along > -0.04f && along < len + 0.04f)) continue;
      f32 w = 1.0f;
      // Fades the push beyond either end: 0.02 before the start gives 0.5, and it reaches zero at
      // 0.04, where the band stops.
      if (along < 0.0f) w = 1.0f + 25.0f * along;
      if (along > len) w = 1.0f - 25.0f * (along - len);
      g_WindField.u[1 + j][1 + i] += dx * amount * w;
      g_WindField.v[1 + j][1 + i] += dy * amount * w;
    }
  return spent;
}

void AddPressureBump(f32 x, f32 y, f32 radius, f32 amount) {
  if (!(radius > 0.0f)) return;
  for (i32 j = 0; j < N; ++j)
    for (i32 i = 0; i < N; ++i) {
      const f32 dx = std::fabs(x - f32(i) / 64.0f), dy = std::fabs(y - f32(j) / 64.0f);
      const f32 d = std::sqrt(dx * dx + dy * dy);
      if (d < radius) {
        f32& p = g_WindField.p[1 + j][1 + i];
        // A cone: with radius 0.2 and amount 0.3, a cell 0.05 away gains 0.225. Negative amounts
        // are stopped at zero pressure.
        p += (1.0f - d / radius) * amount;
        if (p < 0.0f) p = 0.0f;
      }
    }
}

void PushWindFromBlast(f32 x, f32 y) {
  for (i32 j = 0; j < N; ++j)
    for (i32 i = 0; i < N; ++i) {
      const f32 ox = CorrectOnce(f32(i) / 64.0f - x), oy = CorrectOnce(f32(j) / 64.0f - y);
      const f32 d = std::sqrt(ox * ox + oy * oy);
      if (d > 0.0f && d < 0.25f) {
        // Dividing by d turns the offset into a direction, so the push is 0.5 next to the blast,
        // 0.25 at 0.125 and zero at 0.25. The centre itself has no direction and is skipped.
        const f32 k = (1.0f - 4.0f * d) * 0.5f / d;
        g_WindField.u[1 + j][1 + i] += ox * k;
        g_WindField.v[1 + j][1 + i] += oy * k;
      }
    }
}

void SampleWindField(f32 x, f32 y, f32* u, f32* v, f32* p) {
  f32 s = 64.0f * x, t = 64.0f * y;
  // Written as a negated range test so that NaN also becomes 0. Staying below 64 keeps the i + 1
  // read within the border column.
  if (!(s >= 0.0f && s < 64.0f)) s = 0.0f;  // callers wrap; anything else reads the origin
  if (!(t >= 0.0f && t < 64.0f)) t = 0.0f;
  const i32 i = i32(s), j = i32(t);
  const f32 fx = s - f32(i), fy = t - f32(j);
  *u = Bilinear(g_WindField.u, i, j, fx, fy);
  *v = Bilinear(g_WindField.v, i, j, fx, fy);
  if (p != nullptr) *p = Bilinear(g_WindField.p, i, j, fx, fy);
}
