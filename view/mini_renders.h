#pragma once
// Close-ups (mini renders) of armies and facilities: the pool of 450 views, their cameras and shots,
// the nine atlases they are rendered into, the per-frame budget and the sampling the tiles read.
// Main thread only.
#include "core/types.h"
#include "render/cameras.h"
#include "world/pools.h"

class cGpuDevice;
class cGpuShaderResourceView;
class cGpuRenderTargetView;
class cGpuTexture2D;
class cGpuDepthStencilView;
class cUnit;
class cFacility;
struct cMiniRender;

constexpr u32 MINI_RENDER_CAPACITY = 450;
constexpr u32 MINI_RENDER_SHEETS = 9;
constexpr u32 MINI_RENDER_HANDLES = 64;
constexpr u32 MINI_RENDERS_PER_FRAME = 5, MINI_RENDERS_CHOSEN_MAX = 12;
// The temporary target holds a row of cell-sized pictures, one for each close-up of a frame, a few
// pixels apart: all of a frame's close-ups are rendered there first and then copied into their atlas
// cells, so that the frame switches render targets a few times instead of twice for every close-up.
constexpr u32 MINI_RENDER_TEMP_SLOTS = MINI_RENDERS_CHOSEN_MAX, MINI_RENDER_TEMP_GAP = 8;
constexpr f32 MODEL_UNIT = 6.283185e-5f;  // one model unit in the close-up frame

// ---- cameras ----
enum : u8 {
  MINI_CAM_BASE = 1,
  MINI_CAM_FOLLOW = 2,
  MINI_CAM_FOLLOW_VEHICLE = 3,
  MINI_CAM_FOLLOW_BEHIND = 4,
  MINI_CAM_FOLLOW_ISOMETRIC = 5,
  MINI_CAM_CIRCLE = 6,
  MINI_CAM_FIXED = 8,
};

// The camera of a close-up: a base camera with the projection of an atlas cell and one operation.
class cMiniRenderCam : public cBaseCam {
 public:
  virtual ~cMiniRenderCam() = default;
  // Computes eye, look-at and forward for this frame and builds the view; true asks for the shot to end.
  virtual bool UpdateCamera(u32 time, cMiniRender* view);
  void InitBase();
  void InitFollow(f32 distance, u8 handleIndex);
  void InitFollowIsometric(f32 distance, u8 handleIndex);
  void InitWithDistance(f32 distance);
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p) noexcept;
  f32 m_fDistance = 0.0f;
  u8 m_iFollowHandle = 0;

 protected:
  // right = normalize(hint x forward), up = forward x right; the view with the shake of the shown army.
  void FinishView(const f32 eye[3], const f32 lookAt[3], const f32 hint[3], const f32 shake[3]);
};
class cMiniRenderCam_Follow : public cMiniRenderCam {
 public:
  bool UpdateCamera(u32 time, cMiniRender* view) override;
};
class cMiniRenderCam_FollowVehicle : public cMiniRenderCam {
 public:
  bool UpdateCamera(u32 time, cMiniRender* view) override;
};
class cMiniRenderCam_FollowBehind : public cMiniRenderCam {
 public:
  bool UpdateCamera(u32 time, cMiniRender* view) override;
};
class cMiniRenderCam_FollowIsometric : public cMiniRenderCam {
 public:
  bool UpdateCamera(u32 time, cMiniRender* view) override;
};
class cMiniRenderCam_Circle : public cMiniRenderCam {
 public:
  bool UpdateCamera(u32 time, cMiniRender* view) override;
};
class cMiniRenderCam_Fixed : public cMiniRenderCam {
 public:
  bool UpdateCamera(u32 time, cMiniRender* view) override;
};

// A camera of a kind (2-6, 8: the classes; 1: a plain camera), or null for another kind or a full pool.
cMiniRenderCam* CreateMiniRenderCam(u32 kind);
// 0 above zoom 3.3, 1 above 1.5, else 2.
i32 GetMiniRenderZoomTier();
// Fighters and bombers fly about 50 and 100 model units above the surface.
void LiftAircraftPosition(const cUnit* army, f32 position[3]);
// The army's cached model frame: position on the globe facet, heading in the facet, facet normal, side.
struct cModelFrame {
  f32 position[3];
  f32 heading[3];
  f32 normal[3];
  f32 side[3];
};
const cModelFrame& UpdateModelFrame(cUnit* army);

// ---- the close-up record ----
struct cMiniRender {
  cMiniRenderCam* m_pCamera = nullptr;
  u32 m_nShotEnd = 0;
  u32 m_nLastRender = 0;
  u16 m_nScriptPos = 0;
  f32 m_fPriority = 0.0f;
  f32 m_fSunlight = 0.0f;
  f32 m_fShake = 0.0f;
  f32 m_vTarget[3] = {0, 0, 1};
  f32 m_vAxis[3] = {1, 0, 0};
  f32 m_vRunAdvance[3] = {0, 0, 0};
  f32 m_vCrawlAdvance[3] = {0, 0, 0};
  i32 m_nHandles = 0;
  i32 m_iCurrent = 0;
  PoolHandle m_aHandles[MINI_RENDER_HANDLES] = {};
  cUnit* m_pFixedUnit = nullptr;
  u8 m_nFlags = 0;  // bit 0 restart, bit 1 panel view
  u8 m_bRendered = 0;
  i16 m_nFacilityType = -1;
  f32 m_vFacilityPos[3] = {0, 0, 1};
  PoolHandle m_hFacility = 0;
  i32 m_iSheet = 0;
  f32 m_afCellU[2] = {0, 0};
  f32 m_afCellV[2] = {0, 0};
  i16 m_iParticleHead = -1;
  u32 m_anCellTime[2] = {0, 0};
  u32 m_nPrevCellTime = 0;
  u32 m_iCell = 0;
  u8 m_bInUse = 0;

  enum : u8 { FLAG_RESTART = 0x1, FLAG_PANEL_VIEW = 0x2 };

  void Clear();
  void AddHandle(u32 time, PoolHandle h);
  cUnit* GetShownUnit() const;
  void GrowUnitViewPriority(u32 time, cUnit* army, bool panelView);
  void GrowFacilityViewPriority(u32 time, cFacility* facility);
  void GrowPrototypeViewPriority(i32 slot);
  void SetupUnitView(u32 time, const PoolHandle* handles, i32 count);
  void SetupFacilityView(u32 time, cFacility* facility);
  void SetupPrototypeView(i32 slot, cUnit* prototype);
  void StartNextShot(u32 time, cUnit* army);
  void UpdateUnitCamera(u32 time);
  void UpdateFacilityCamera(u32 time);
  void ComputeFollowTarget(u32 time, f32 target[3], f32 direction[3], bool bob);
  // Renders the close-up's picture and copies it into its current atlas cell.
  void RenderToSheet(u32 time);
  // The two halves of it: the picture into place `slot` of the temporary row, and the copy of that
  // place into the current atlas cell.
  void RenderToTemp(u32 time, u32 slot);
  void CopyTempToSheet(u32 slot) const;
  // Moves, draws (at most 49) and retires the close-up's damage particles.
  void DrawDamageParticles(f32 dt, u32 time);
  // The atlas and cells of the close-up's latest pictures: false until it has been rendered once.
  // width is the sampled size (0.1, less while shaken), fade the weight of the second cell.
  bool GetSheetCells(cGpuShaderResourceView** atlas, i32* atlasIndex, f32* u, f32* v, f32* width, f32* fade) const;
  // The blend of the two cells at a time (no shake).
  f32 GetCellBlend(u32 now) const;
};

extern cMiniRender g_aMiniRenders[MINI_RENDER_CAPACITY];
extern u32 g_nMiniRenderCount;
extern i32 g_aiChosenMiniRenders[MINI_RENDERS_CHOSEN_MAX];
extern u32 g_nChosenMiniRenders;
extern i32 g_MiniRenderCellWidth;
extern i32 g_MiniRenderCellHeight;
extern i32 g_MiniRenderViewWidth;
extern i32 g_MiniRenderViewHeight;

struct cCloseupPanelMetrics {
  f32 fHalfW, fHalfH, fHalfW14, fHalfH14, fHalfW24, fHalfH24, fHalfW04, fHalfH04, fHalfW075, fHalfH075, fHalfW105,
      fHalfH105, fHalfW18, fHalfH18, fHalfWCopy, fHalfHCopy, fHalfW025, fBottomLine, fHalfH025, fHalfW05A, fHalfW05B,
      fHalfH05, fWideW, fWideH, fWideW235, fWideH235, fWideW6, fWideH15;
};
extern cCloseupPanelMetrics g_CloseupPanelMetrics;

struct cMiniRenderSheet {
  cGpuTexture2D* m_pTexture = nullptr;
  cGpuShaderResourceView* m_pSRV = nullptr;
  cGpuRenderTargetView* m_pRTV = nullptr;
};
struct cMiniRenderSheets {
  static cMiniRenderSheet m_aSheets[MINI_RENDER_SHEETS];
  static cGpuTexture2D* m_pTexture_TempRender;
  static cGpuShaderResourceView* m_pSRV_TempRender;
  static cGpuRenderTargetView* m_pRTV_TempRender;
  static cGpuTexture2D* m_pDepth_TempRender;
  static cGpuDepthStencilView* m_pDSV_TempRender;
  static bool OnD3D10CreateDevice(cGpuDevice* device);
  static void OnD3D10DestroyDevice();
};

cMiniRender* AllocMiniRender();
// Clears the slot's in-use bit; nothing else (ReleaseMiniRender is the owners' release).
void FreeMiniRender(cMiniRender* view);
// The one release of every owner: camera, handles, particles, slot, then the owner's pointer.
void ReleaseMiniRender(cMiniRender** owner);
// Level start: every record still in use is released.
void ResetMiniRenderPool();
void ComputeMiniRenderViewSizes();
void MiniRenderViewSizes_OnD3D10CreateDevice();
void ChooseMiniRendersForFrame(u32 time);
void RenderChosenMiniRenders(u32 time);
// The close-ups RenderChosenMiniRenders rendered reach their atlas cells (with their cell times and the
// cell flip) at the next RenderChosenMiniRenders or RenderToSheet, or here; a close-up cleared or freed
// before then drops its picture. PendingMiniRenderCount: how many are on their way.
void LandPendingMiniRenders();
u32 PendingMiniRenderCount();
