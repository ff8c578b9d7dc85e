#version 330 core
// The atmosphere shell: vertices through world x view-projection.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec3 inTangent;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in float inMountainMult;
// Atmosphere constants: as an object's, then the eye, the direction from the eye towards the sun and
// the strength (the pixel shader reads the same block).
layout(std140) uniform cbAtmosphere_VS0 {
  mat4 g_mWorldViewProjection;
  mat4 g_mWorld;
  vec4 g_vSunDirection;
  vec4 g_vViewDirection;
  vec4 g_vEye;
  vec4 g_vSunFromEye;
  vec4 g_vStrength;
};
out vec3 vWorldPos;

void main() {
  gl_Position = vec4(inPosition, 1.0) * g_mWorldViewProjection;
  vWorldPos = (vec4(inPosition, 1.0) * g_mWorld).xyz;
}
