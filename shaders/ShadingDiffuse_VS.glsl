#include "Prelude_ObjectTransform_VS.glsl"
// Flag globes: vertices through world x view-projection.

void main() {
  TransformObjectVertex();
}
