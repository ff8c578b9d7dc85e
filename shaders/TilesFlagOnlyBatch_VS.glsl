#include "Prelude_TileBatch_VS.glsl"
// Flag-only tile batches: plates placed by their instance.

void main() {
  PlaceTileVertex();
}
