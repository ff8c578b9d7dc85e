#pragma once
// Cameras: the base camera (view, projection, frustum), the globe camera over the Earth and the fixed
// pool from which the globe camera and every close-up camera are allocated. Matrices are row-vector
// matrices of 16 floats, row by row.
#include <cstddef>

#include "core/types.h"

void MultiplyMatrices(const f32 a[16], const f32 b[16], f32 out[16]);
void BuildPerspectiveMatrix(f32 m[16], f32 fov, f32 aspect, f32 nearZ, f32 farZ);

class cBaseCam {
 public:
  f32 eye[3];
  f32 lookAt[3];
  f32 forward[3];
  f32 view[16];
  f32 projection[16];
  f32 viewProjection[16];
  f32 shakenViewProjection[16];
  f32 nearZ, farZ, fov, aspect;
  f32 planeNormal[6][3];
  f32 planeDist[6];
  u8 kind;

  void BuildView(const f32 right[3], const f32 up[3], const f32 forwardAxis[3], const f32 eyePoint[3]);
  void BuildViewWithShake(const f32 right[3], const f32 up[3], const f32 forwardAxis[3],
                          const f32 eyePoint[3], f32 dx, f32 dy, f32 dz);
  bool IsSphereInFrustum(const f32 centre[3], f32 radius) const;
  bool IsQuadInFrustum(const f32 p0[3], const f32 p1[3], const f32 p2[3], const f32 p3[3]) const;
};

class cGlobeCam : public cBaseCam {
 public:
  f32 velocity[3];
  f32 globePoint[3];
  u8 idleActive;
  f32 idleAngle;
  f32 idleLookOffset[2];
  f32 idleLookReturnSpeed[2];
  u8 globeFillsView;
  f32 sideDriftTarget;
  f32 sideDriftSpeed;
  f32 sideDrift;
  u8 flying;
  u8 flyThenCursor;
  f32 flyFrom[3];
  f32 flyTo[3];
  f32 flyFromZoom;
  i32 flyToZoom;
  i32 flyDurationMs;
  u32 flyStartTime;
  i32 flyFollowUpMs;

  void SetDefaults();
  void UpdatePosition();
  bool DoesGlobeFillView() const;
  void StartSideDrift(f32 amount);
  void StopSideDrift();
  void UpdateInteractive();
};

enum : i32 { CAMERA_POOL_SIZE = 460 };

class cCameraPool {
 public:
  static constexpr size_t kRecordSize = (sizeof(cGlobeCam) + 15) & ~size_t(15);
  alignas(16) u8 m_aRecords[CAMERA_POOL_SIZE][kRecordSize];
  u32 m_aSlotWords[CAMERA_POOL_SIZE];  // bit 0 in use, bits 1-20 generation
  u32 m_nLiveCount;
  i32 m_iHighestIndex;
  u32 m_nSpare;

  cCameraPool();
  void* Allocate();
  void Release(void* record);
  i32 IndexOf(const void* record) const;  // -1 when not a record of this pool
  u32 GetGeneration(i32 index) const;
};

extern cCameraPool g_CameraPool;
extern cGlobeCam* g_pGlobeCam;

// Allocation and release of the close-up camera classes; each class checks at compile time that it
// fits a record (CheckPooledCameraFits). Null when the pool is full.
void* NewPooledCamera(size_t size) noexcept;
void DeletePooledCamera(void* record) noexcept;
template <class T>
constexpr bool CheckPooledCameraFits() {
  return sizeof(T) <= cCameraPool::kRecordSize && alignof(T) <= 16;
}

// Normalises v in place; a zero (or non-finite) vector keeps the fallback axis instead.
void NormaliseOrKeep(f32 v[3], const f32 fallback[3]);
