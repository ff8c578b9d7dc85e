#version 330 core
// The atmosphere shell: vertices through world x view-projection.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec3 inTangent;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in float inMountainMult;
// Atmosphere constants: as an object's, then the eye, the direction from the eye towards the sun and
// the strength.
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
flat out vec3 vEye;  // the same over the draw: not interpolated
flat out vec3 vEyeDirection;
flat out vec3 vSun;
flat out vec3 vSunFromEye;
flat out float vStrength;

void main() {
  gl_Position = vec4(inPosition, 1.0) * g_mWorldViewProjection;
  vWorldPos = (vec4(inPosition, 1.0) * g_mWorld).xyz;
  vEye = g_vEye.xyz;
  vEyeDirection = normalize(g_vEye.xyz);
  vSun = normalize(g_vSunDirection.xyz);
  vSunFromEye = normalize(g_vSunFromEye.xyz);
  vStrength = g_vStrength.x;
}
