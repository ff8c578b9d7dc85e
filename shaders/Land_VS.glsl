#include "Prelude_ObjectTransform_VS.glsl"
// Globe land: patch vertices through world x view-projection; the sun and the camera's forward vector
// come with the object constants.
out vec3 vSun;
out vec3 vView;

void main() {
  TransformObjectVertex();
  vSun = g_vSunDirection.xyz;
  vView = g_vViewDirection.xyz;
}
