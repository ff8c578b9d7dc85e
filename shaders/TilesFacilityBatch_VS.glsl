#include "Prelude_TileBatch_VS.glsl"
// Facility tile batches: plates placed by their instance.

void main() {
  PlaceTileVertex();
}
