#include "Prelude_ObjectTransform_VS.glsl"
// Globe land, cheap form: patch vertices through world x view-projection.

void main() {
  TransformObjectVertex();
}
