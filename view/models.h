#pragma once
// The 34 models read at start-up and their GPU meshes.
#include "core/types.h"
#include "view/meshes.h"
#include "view/model_files.h"

extern cModel g_aModels[MODEL_COUNT];
extern cMesh g_aModelMeshes[MODEL_COUNT];

// Loads the 34 model files; a missing or malformed one stays empty (named on standard error) and the
// game runs on without it.
void InitModels();
void LoadAllModels();
void FreeAllModels();
// Releases the 34 model meshes (the last step of the device's destroy list).
void ModelMeshes_OnD3D10DestroyDevice();

// The army types' meshes from their models, and each type's model index.
void LoadUnitTypeModels();
