#include "Prelude_ObjectTransform_VS.glsl"
// Models in a close-up: vertices through world x view-projection, the sun and viewing directions
// passed on for the lighting.
out vec3 vSun;
out vec3 vView;

void main() {
  TransformObjectVertex();
  vSun = g_vSunDirection.xyz;
  vView = g_vViewDirection.xyz;
}
