#include "Prelude_ObjectTransform_VS.glsl"
// Unit and facility models: vertices through world x view-projection.

void main() {
  TransformObjectVertex();
}
