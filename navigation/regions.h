#pragma once
// Map regions: closed outlines on the globe from "data//regions". The army manager tests armies
// against the first three to let land and sea armies inside them meet.
#include "core/types.h"

constexpr u32 MAP_REGION_CAPACITY = 56;
constexpr u32 MAP_REGION_POINT_CAPACITY = 1000;
constexpr u32 MAP_REGION_RECORD_BYTES = 24;
constexpr u32 REGION_OUTLINE_QUEUE_CAPACITY = 9;

struct cMapRegion {
  u32 m_nFirstPoint;
  u32 m_nPoints;
  f32 m_afCentre[3];
  f32 m_fRadius;  // chord

  bool ContainsPoint(const f32 p[3]) const;
  void DrawOutline(i32 layer) const;
};

extern cMapRegion g_aMapRegions[MAP_REGION_CAPACITY];
extern f32 g_aafRegionPoints[MAP_REGION_POINT_CAPACITY][3];
extern u32 g_nMapRegions;

// Reads the regions; a missing or damaged file (a record's points outside the outline table) leaves
// every region empty and returns false.
bool LoadMapRegions(const char* path = "data//regions");
bool WriteMapRegions(const char* path);
void ClearMapRegions();

void ClearRegionOutlineQueue();
void QueueRegionOutline(u32 region);
void DrawQueuedRegionOutlines(i32 layer);
