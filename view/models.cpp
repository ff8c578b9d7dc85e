/*
 * Reads the model files into g_aModels and builds the GPU mesh of the same index from each, except
 * slot 6, so the files have to be loaded before LoadUnitTypeModels runs.
 */
#include "view/models.h"

#include "core/shell_state.h"
#include "world/unit_types.h"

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

// Seven army meshes flat-shaded (slot 6 stays empty) and the 26 infantry poses smooth-shaded.
void LoadUnitTypeModels() {
  cGpuDevice* device = DXUTGetD3D10Device();
  for (u32 m = 0; m <= 7; ++m)
    if (m != 6) CreateFlatModelMesh(device, &g_aModelMeshes[m], &g_aModels[m]);
  for (u32 m = 8; m < MODEL_COUNT; ++m) CreateSmoothModelMesh(device, &g_aModelMeshes[m], &g_aModels[m], nullptr);
  // Types count from 1 here, so entry 0 of g_aUnitTypes is left alone.
  for (i32 t = 1; t <= 9; ++t) g_aUnitTypes[t].m_nModelIndex = GetUnitTypeModel(t);
}
