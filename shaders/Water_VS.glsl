#include "Prelude_ObjectTransform_VS.glsl"
// Globe water: patch vertices through world x view-projection; the sun and the camera's forward vector
// come with the object constants.
flat out vec3 vSun;  // the same over the draw: not interpolated
flat out vec3 vView;
out vec2 vCloudShadowCoord;

// The cloud picture's coordinates at a globe direction (the wind field's torus, three times around).
vec2 CloudCoord(vec3 n) {
  float az = atan(n.y, -n.x);
  if (az < 0.0) az += 6.2831853;
  float pol = acos(clamp(n.z, -1.0, 1.0));
  return vec2(az * 3.0 / 6.2831853, pol * 2.0 / 3.14159265);
}

void main() {
  TransformObjectVertex();
  vSun = normalize(g_vSunDirection.xyz);  // constant over the draw: normalised once here
  vView = normalize(g_vViewDirection.xyz);
  // Where the cloud picture shades this point: the texture coordinate (azimuth and polar angle) on
  // the picture's scale, moved a little toward the sun; the per-pixel angles would cost far more.
  vec3 n = normalize(vNormal);
  vec2 shift = CloudCoord(normalize(n - vSun * 0.006)) - CloudCoord(n);
  shift.x -= 3.0 * floor(shift.x / 3.0 + 0.5);
  vCloudShadowCoord = inTexCoord * vec2(3.0, 2.0) + shift;
}
