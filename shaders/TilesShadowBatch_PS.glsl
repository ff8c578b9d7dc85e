#version 330 core
// Tile shadows: black at the shadow's alpha times the soft square of the shadow texture (shadow.dds),
// computed here in place of its lookup: 0.75 / (1 + exp(9 d)), d the distance outside the bevelled
// square of half size 1 (corners cut at 0.9) in the quad's frame scaled by 1.3.
in vec2 vTexCoord;
in vec3 vNormal;
flat in int vTile;
flat in float vAlpha;
layout(location = 0) out vec4 outColour;

void main() {
  vec2 q = abs(vTexCoord * 2.0 - 1.0) * 1.3;
  float d = max(max(q.x, q.y) - 1.0, (q.x + q.y - 1.9) * 0.70710678);
  // exp(9 d) as exp2(9 log2(e) d).
  float shadow = 0.75 / (1.0 + exp2(12.984255 * d));
  outColour = vec4(0.0, 0.0, 0.0, shadow * vAlpha);
}
