#include "Prelude_ObjectTransform_VS.glsl"
// The moon and the nuclear fireballs: sphere vertices through world x view-projection, with the
// sphere's own direction for the relief (the sphere's uv belongs to the flag cells).
out vec3 vSurface;

void main() {
  TransformObjectVertex();
  vSurface = inNormal;
}
