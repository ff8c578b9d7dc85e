#version 330 core
// Army tiles without a close-up: the owner's flag lit by the sun, the rim in the strength colour.
in vec2 vTexCoord;
in vec3 vNormal;
flat in int vTile;
in vec3 vCell;
flat in vec4 vStrength;  // each tile's values of the arrays below, from the vertex shader
flat in vec4 vTileParams;
// Per tile: strength colour; (-, alpha, weight a, weight b); then the sun direction.
layout(std140) uniform cbTilesFlagOnlyParams_PS0 {
  vec4 g_avStrength[16];
  vec4 g_avTileParams[16];
  vec4 g_vSun;
};
uniform sampler2D g_tFlags_PS0;
uniform sampler2D g_tOutline_PS1;
layout(location = 0) out vec4 outColour;

void main() {
  vec4 tile = vTileParams;
  vec3 flag = texture(g_tFlags_PS0, vCell.xy + vTexCoord * vCell.z).rgb;
  float light = max(dot(normalize(vNormal), g_vSun.xyz), 0.0);
  vec3 colour = flag * (tile.z + tile.w * (0.35 + 0.65 * light));
  float rim = texture(g_tOutline_PS1, vTexCoord).a;
  vec4 strength = vStrength;
  colour = mix(colour, strength.rgb, strength.a * rim);
  colour += vec3(rim * 0.25 * (1.0 - strength.a));
  outColour = vec4(colour, tile.y);
}
