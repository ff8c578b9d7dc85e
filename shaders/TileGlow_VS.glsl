#version 330 core
// Tile glows: the glow quad through its own world x view-projection.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec3 inTangent;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in float inMountainMult;
// The glow's transposed world x view-projection and normal matrix.
layout(std140) uniform cbLines_VS0 {
  mat4 g_mWorldViewProjection;
  mat4 g_mNormal;
};
out vec2 vTexCoord;

void main() {
  gl_Position = vec4(inPosition, 1.0) * g_mWorldViewProjection;
  vTexCoord = inTexCoord;
}
