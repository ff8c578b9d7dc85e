#version 330 core
// Facility tiles: the close-up cross-faded, the owner's flag in a corner band, the rim tinted by the
// nuclear colour (white, or the blink of a ready missile) and a flicker when the facility is hit.
in vec2 vTexCoord;
in vec3 vNormal;
flat in int vTile;
in vec3 vCell;
in vec3 vFlag;
flat in vec4 vTileParams;  // each tile's values of the arrays below, from the vertex shader
flat in vec4 vSizeNuclear;
flat in float vFlicker;
// Per tile: (0); (cross-fade, alpha, weight a, weight b); (size weight, nuclear colour); (flicker phase,
// random, flicker, -); then the sun direction.
layout(std140) uniform cbTilesFacilityParams_PS0 {
  vec4 g_avUnused[16];
  vec4 g_avTileParams[16];
  vec4 g_avSizeNuclear[16];
  vec4 g_avFlicker[16];
  vec4 g_vSun;
};
uniform sampler2D g_tAtlas_PS0;
uniform sampler2D g_tOutline_PS1;
uniform sampler2D g_tFlags_PS2;
layout(location = 0) out vec4 outColour;

void main() {
  vec4 tile = vTileParams;
  vec2 uv = vCell.xy + vTexCoord * vCell.z;
  vec3 picture = mix(texture(g_tAtlas_PS0, uv).rgb, texture(g_tAtlas_PS0, uv + vec2(0.1, 0.0)).rgb, tile.x);
  float light = max(dot(normalize(vNormal), g_vSun.xyz), 0.0);
  vec3 colour = picture * (tile.z + tile.w * (0.6 + 0.4 * light)) * 1.2;
  // The flag fills the tile's top band, narrower for the small facilities of a city.
  vec4 size = vSizeNuclear;
  float band = 0.12 + 0.1 * size.x;
  if (vTexCoord.y < band) colour = texture(g_tFlags_PS2, vFlag.xy + vec2(vTexCoord.x, vTexCoord.y / band) * vFlag.z).rgb;
  colour = mix(colour, vec3(1.0, 0.35, 0.2), vFlicker);
  float rim = texture(g_tOutline_PS1, vTexCoord).a;
  colour = mix(colour, size.yzw, rim * 0.6);
  outColour = vec4(colour, tile.y);
}
