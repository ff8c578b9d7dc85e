#include "Prelude_ObjectTransform_VS.glsl"
// The moon: sphere vertices through world x view-projection.

void main() {
  TransformObjectVertex();
}
