#include "view/models.h"

cModel g_aModels[MODEL_COUNT];
cMesh g_aModelMeshes[MODEL_COUNT];

void InitModels() { LoadAllModels(); }

void LoadAllModels() {
  for (u32 k = 0; k < MODEL_COUNT; ++k) g_aModels[k].Load(g_apszModelFiles[k]);
}

void FreeAllModels() {
  for (cModel& m : g_aModels) m.Free();
}

void ModelMeshes_OnD3D10DestroyDevice() {
  for (cMesh& mesh : g_aModelMeshes) ReleaseMesh(&mesh);
}
