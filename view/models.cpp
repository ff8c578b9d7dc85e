#include "view/models.h"

#include <cstdlib>

cModel g_aModels[MODEL_COUNT] = {};
cMesh g_aModelMeshes[MODEL_COUNT] = {};

// The model files come with the world view; until then every model is empty.
void InitModels() {
  for (cModel& m : g_aModels) m = cModel{};
}

void FreeAllModels() {
  for (cModel& m : g_aModels) {
    std::free(m.vertices);
    std::free(m.faces);
    m = cModel{};
  }
}

void ModelMeshes_OnD3D10DestroyDevice() {
  for (cMesh& mesh : g_aModelMeshes) ReleaseMesh(&mesh);
}
