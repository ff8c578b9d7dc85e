#version 330 core
// Tile glows: plate vertices through the view-projection.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec3 inTangent;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in float inMountainMult;
layout(std140) uniform cbLines_VS0 {
  mat4 g_mViewProjection;
  mat4 g_mWorld;
};
out vec2 vTexCoord;
out vec3 vNormal;
out vec3 vWorldPos;
out float vMountainMult;

void main() {
  vec4 p = vec4(inPosition, 1.0) * g_mWorld;
  gl_Position = p * g_mViewProjection;
  vWorldPos = p.xyz;
  vNormal = inNormal;
  vTexCoord = inTexCoord;
  vMountainMult = inMountainMult;
}
