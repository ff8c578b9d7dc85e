#version 330 core
// Facility tiles: plates placed by their tile, with the close-up cell and the tile flag cell.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec3 inTangent;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in float inMountainMult;
// The instance constants: 16 transposed world x view-projection matrices, 16 transposed normal
// matrices, then per-tile vectors; each vertex names its tile (0-15) in MOUNTAINMULT.
layout(std140) uniform cbTilesFacilityInstances_VS0 {
  mat4 g_amWorldViewProjection[16];
  mat4 g_amNormal[16];
  vec4 g_avTile[32];
};
out vec2 vTexCoord;
out vec3 vNormal;
flat out int vTile;
out vec3 vCell;  // the close-up's first cell
out vec3 vFlag;  // the flag cell in the sheet's lower half

void main() {
  int i = clamp(int(inMountainMult + 0.5), 0, 15);
  gl_Position = vec4(inPosition, 1.0) * g_amWorldViewProjection[i];
  vNormal = (vec4(inNormal, 0.0) * g_amNormal[i]).xyz;
  vTexCoord = inTexCoord;
  vTile = i;
  vCell = g_avTile[i].xyz;
  vFlag = g_avTile[16 + i].xyz;
}
