#version 330 core
// The tile batches' prelude, put by the shader loader in place of a stem's first line
// #include "Prelude_TileBatch_VS.glsl": the mesh inputs, the instance table and the plate's placement.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec3 inTangent;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in float inMountainMult;
// Tile batches: each plate vertex names its instance in MOUNTAINMULT; the instance's first four
// vectors are its transposed world x view-projection.
layout(std140) uniform cbTileInstances_VS0 {
  vec4 g_avInstances[144];
};
out vec2 vTexCoord;
out vec3 vNormal;
out vec3 vWorldPos;
out float vMountainMult;

// Places the plate vertex by its instance and passes the mesh values on.
void PlaceTileVertex() {
  int base = clamp(int(inMountainMult), 0, 15) * 9;
  mat4 m = mat4(g_avInstances[base], g_avInstances[base + 1], g_avInstances[base + 2], g_avInstances[base + 3]);
  gl_Position = vec4(inPosition, 1.0) * m;
  vWorldPos = inPosition;
  vNormal = inNormal;
  vTexCoord = inTexCoord;
  vMountainMult = inMountainMult;
}
