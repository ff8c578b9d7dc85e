#version 330 core
// Globe land: patch vertices through world x view-projection; the sun and the camera's forward vector
// come with the object constants.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec3 inTangent;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in float inMountainMult;
// Object constants: world x view-projection and world (both transposed), the sun direction, the
// camera's forward vector, then the sun phase in x.
layout(std140) uniform cbObject_VS0 {
  mat4 g_mWorldViewProjection;
  mat4 g_mWorld;
  vec4 g_vSunDirection;
  vec4 g_vViewDirection;
  vec4 g_vParams;
};
out vec2 vTexCoord;
out vec3 vNormal;
out vec3 vWorldPos;
out float vMountainMult;
out vec3 vSun;
out vec3 vView;
out vec2 vCloudShadowCoord;

// The cloud picture's coordinates at a globe direction (the wind field's torus, three times around).
vec2 CloudCoord(vec3 n) {
  float az = atan(n.y, -n.x);
  if (az < 0.0) az += 6.2831853;
  float pol = acos(clamp(n.z, -1.0, 1.0));
  return vec2(az * 3.0 / 6.2831853, pol * 2.0 / 3.14159265);
}

void main() {
  vec3 p = inPosition;
  gl_Position = vec4(p, 1.0) * g_mWorldViewProjection;
  vWorldPos = (vec4(p, 1.0) * g_mWorld).xyz;
  vNormal = (vec4(inNormal, 0.0) * g_mWorld).xyz;
  vTexCoord = inTexCoord;
  vMountainMult = inMountainMult;
  vSun = normalize(g_vSunDirection.xyz);  // constant over the draw: normalised once here
  vView = normalize(g_vViewDirection.xyz);
  // Where the cloud picture shades this point: the texture coordinate (azimuth and polar angle) on
  // the picture's scale, moved a little toward the sun; the per-pixel angles would cost far more.
  vec3 n = normalize(vNormal);
  vec2 shift = CloudCoord(normalize(n - vSun * 0.006)) - CloudCoord(n);
  shift.x -= 3.0 * floor(shift.x / 3.0 + 0.5);
  vCloudShadowCoord = inTexCoord * vec2(3.0, 2.0) + shift;
}
