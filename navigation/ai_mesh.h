#pragma once
// The AI mesh: a hand-placed graph of points with two-way links, from "data//aimesh". Its point
// count must match the distance tables. The editor that places points is built in but dormant.
#include "core/types.h"

constexpr u32 AIMESH_POINT_CAPACITY = 500;
constexpr u32 AIMESH_LINK_CAPACITY = 1000;

struct cAIMesh {
  u32 m_nPoints;
  u32 m_nLinks;
  f32 m_aafPos[AIMESH_POINT_CAPACITY][3];
  u16 m_anFirstLink[AIMESH_POINT_CAPACITY];
  u8 m_anLinkCount[AIMESH_POINT_CAPACITY];
  u16 m_anLinkTargets[AIMESH_LINK_CAPACITY];
};
extern cAIMesh g_AIMesh;
extern bool g_bAIMeshEditorOn;

// Start-up: LoadAIMesh.
void InitAIMesh();
// A missing file or counts beyond capacity or a short file leave the mesh empty and return false.
bool LoadAIMesh(const char* path = "data//aimesh");
bool SaveAIMesh(const char* path = "data//aimesh");
void ClearAIMesh();
// Inserts at the end of the point's run; false when the link table is full.
bool AddAIMeshLink(u32 point, u16 target);
void RemoveAIMeshLink(u32 link);
// Nearest point (chord) to a position; -1 when there are none.
i32 FindNearestAIMeshPoint(const f32 pos[3]);
void UpdateAIMeshEditor(i32 layer);
void DrawAIMesh(i32 layer);
