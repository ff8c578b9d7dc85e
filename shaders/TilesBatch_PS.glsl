#version 330 core
// Army tiles with a close-up: the two most recent cells of the close-up cross-faded, lit from the
// front, the rim in the strength colour and a flicker when the army is hit hard. With ONE_CELL, for a
// batch whose close-ups are not cross-fading this frame: the one cell that shows (the batch puts its
// place in the cell origin), one lookup a pixel.
in vec2 vTexCoord;
in vec3 vNormal;
flat in int vTile;
in vec3 vCell;
flat in vec4 vStrength;    // each tile's values of the arrays below, from the vertex shader
flat in vec4 vTileParams;
flat in float vFlicker;
// Per tile: strength colour; (cross-fade, alpha, weight a, weight b); (flicker phase, random, flicker,
// -); then the sun direction.
layout(std140) uniform cbTilesBatchParams_PS0 {
  vec4 g_avStrength[16];
  vec4 g_avTileParams[16];
  vec4 g_avFlicker[16];
  vec4 g_vSun;
};
uniform sampler2D g_tAtlas_PS0;
uniform sampler2D g_tOutline_PS1;
layout(location = 0) out vec4 outColour;

void main() {
  vec4 tile = vTileParams;
  vec2 uv = vCell.xy + vTexCoord * vCell.z;
#ifdef ONE_CELL
  vec3 picture = texture(g_tAtlas_PS0, uv).rgb;
#else
  vec3 first = texture(g_tAtlas_PS0, uv).rgb;
  vec3 second = texture(g_tAtlas_PS0, uv + vec2(0.1, 0.0)).rgb;
  vec3 picture = mix(first, second, tile.x);
#endif
  float light = max(dot(normalize(vNormal), g_vSun.xyz), 0.0);
  vec3 colour = picture * (tile.z + tile.w * (0.6 + 0.4 * light)) * 1.2;
  colour = mix(colour, vec3(1.0, 0.35, 0.2), vFlicker);
  float rim = texture(g_tOutline_PS1, vTexCoord).a;
  vec4 strength = vStrength;
  colour = mix(colour, strength.rgb, strength.a * rim);
  colour += vec3(rim * 0.2 * (1.0 - strength.a));
  outColour = vec4(colour, tile.y);
}
