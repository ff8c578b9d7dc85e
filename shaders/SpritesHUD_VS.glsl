#version 330 core
// Screen tiles of the quad queue (info tags): positions arrive in clip space; each vertex names its
// item's slot of the tile constants in MOUNTAINMULT.
layout(location = 0) in vec3 inPosition;
layout(location = 5) in vec4 inColour;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in float inMountainMult;
out vec4 vColour;
out vec2 vTexCoord;
flat out int vItem;

void main() {
  gl_Position = vec4(inPosition, 1.0);
  vColour = inColour;
  vTexCoord = inTexCoord;
  vItem = clamp(int(inMountainMult + 0.5), 0, 15);
}
