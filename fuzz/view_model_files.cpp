// The model readers on arbitrary bytes: the kmd reader with the input's own length, and the ASE reader.
#include <cstdio>

#include "view/model_files.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  for (int ase = 0; ase < 2; ++ase) {
    std::FILE* f = fmemopen(const_cast<unsigned char*>(data), size, "rb");
    if (f == nullptr) return 0;
    cModel m;
    const bool ok = ase ? m.ReadAse(f) : m.ReadKmd(f, size);
    std::fclose(f);
    if (!ok && (m.m_nVertexCount != 0 || m.m_nIndexCount != 0)) __builtin_trap();
    if (m.m_nIndexCount % 3 != 0 || m.m_nVertexCount > MODEL_MAX_VERTICES) __builtin_trap();
    for (u32 i = 0; i < m.m_nIndexCount; ++i)
      if (m.m_pIndices[i] >= m.m_nVertexCount) __builtin_trap();
    SmoothModelNormals(m);
  }
  return 0;
}
