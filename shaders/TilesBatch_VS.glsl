#include "Prelude_TileBatch_VS.glsl"
// Unit tile batches: plates placed by their instance.

void main() {
  PlaceTileVertex();
}
