#version 330 core
// The tile batches' prelude, put by the shader loader in place of a stem's first line
// #include "Prelude_TileBatch_VS.glsl": the mesh inputs and the placement of a plate vertex by its
// tile. Each stem declares its own instance block (16 transposed world x view-projection matrices, 16
// transposed normal matrices, then its per-tile vectors) and calls PlaceTileVertex with it; each
// vertex names its tile (0-15) in MOUNTAINMULT.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec3 inTangent;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in float inMountainMult;
out vec2 vTexCoord;
out vec3 vNormal;
flat out int vTile;

int TileOfVertex() { return clamp(int(inMountainMult + 0.5), 0, 15); }

void PlaceTileVertex(mat4 worldViewProjection, mat4 normalMatrix) {
  gl_Position = vec4(inPosition, 1.0) * worldViewProjection;
  vNormal = (vec4(inNormal, 0.0) * normalMatrix).xyz;
  vTexCoord = inTexCoord;
  vTile = TileOfVertex();
}
