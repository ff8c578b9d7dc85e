#pragma once
// The 34 models read at start-up and their GPU meshes.
#include "core/types.h"
#include "view/meshes.h"

constexpr u32 MODEL_COUNT = 34;

struct cModel {
  u32 vertexCount;
  u32 faceCount;
  f32* vertices;  // xyz per vertex
  u32* faces;     // three indices per face
};

extern cModel g_aModels[MODEL_COUNT];
extern cMesh g_aModelMeshes[MODEL_COUNT];

void InitModels();
void FreeAllModels();
void ModelMeshes_OnD3D10DestroyDevice();

// The army types' meshes from their models, and each type's model index.
void LoadUnitTypeModels();
