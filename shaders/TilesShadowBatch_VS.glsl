#include "Prelude_TileBatch_VS.glsl"
// Tile shadow batches: plates placed by their instance.

void main() {
  PlaceTileVertex();
}
