#include "Prelude_ObjectTransform_VS.glsl"
// Globe water, cheap form: patch vertices through world x view-projection.

void main() {
  TransformObjectVertex();
}
