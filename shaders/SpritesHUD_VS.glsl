#version 330 core
// Screen tiles of the quad queue (info tags): positions arrive in clip space; each vertex names its
// item's slot of the tile constants in MOUNTAINMULT, and its item's values are read here once a vertex
// and passed on flat, so that no pixel indexes the arrays.
layout(location = 0) in vec3 inPosition;
layout(location = 5) in vec4 inColour;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in float inMountainMult;
// The pixel shader's tile constants, bound here too.
layout(std140) uniform cbQuadTileItems_VS0 {
  vec4 g_avRim[16];
  vec4 g_avB0D[16];
  vec4 g_avFlickerE[16];
  vec4 g_avCell[16];
  vec4 g_avFlag[16];
  vec4 g_avSun[16];
} items;
out vec4 vColour;
out vec2 vTexCoord;
flat out int vItem;
flat out vec4 vRim;
flat out vec4 vB0D;
flat out vec4 vFlickerE;
flat out vec4 vCell;
flat out vec4 vFlag;

void main() {
  gl_Position = vec4(inPosition, 1.0);
  vColour = inColour;
  vTexCoord = inTexCoord;
  vItem = clamp(int(inMountainMult + 0.5), 0, 15);
  vRim = items.g_avRim[vItem];
  vB0D = items.g_avB0D[vItem];
  vFlickerE = items.g_avFlickerE[vItem];
  vCell = items.g_avCell[vItem];
  vFlag = items.g_avFlag[vItem];
}
