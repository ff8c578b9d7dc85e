#version 330 core
// Info tags: the close-up's two latest cells cross-faded (or the given texture), the owner's flag in a
// band along the top, the damage flicker, the bonus and malus marks and the rim colour.
// Tile words per item: A (cell u, v, width), B0 cross-fade, B1-B3 flicker phase, random and flicker,
// C (flag cell u, v, width, flag alpha), D0 marks (1 bonus, 2 malus), D1 greyed, E0 strength; the
// tile's alpha and tint come with the vertex colour, the rim colour in array 0.
in vec4 vColour;
in vec2 vTexCoord;
flat in int vItem;
layout(std140) uniform cbQuadTileItems_PS0 {
  vec4 g_avRim[16];
  vec4 g_avB0D[16];
  vec4 g_avFlickerE[16];
  vec4 g_avCell[16];
  vec4 g_avFlag[16];
  vec4 g_avSun[16];
};
uniform sampler2D g_tTexture_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  vec4 cell = g_avCell[vItem];
  vec2 uv = cell.z > 0.0 ? cell.xy + vTexCoord * cell.z : vTexCoord;
  vec3 picture = texture(g_tTexture_PS0, uv).rgb;
  if (cell.z > 0.0) picture = mix(picture, texture(g_tTexture_PS0, uv + vec2(0.1, 0.0)).rgb, g_avB0D[vItem].x);
  vec4 f = g_avFlickerE[vItem];
  picture = mix(picture, vec3(1.0, 0.35, 0.2), f.z * step(0.5, f.y));
  vec4 flag = g_avFlag[vItem];
  // The flag band comes from the tile flags of the sheet, which the tag's own texture does not hold:
  // the band shows the rim colour tinted by the flag alpha instead.
  float band = vTexCoord.y < 0.16 ? flag.w : 0.0;
  vec4 rim = g_avRim[vItem];
  float edge = max(max(abs(vTexCoord.x - 0.5), abs(vTexCoord.y - 0.5)) * 2.0 - 0.88, 0.0) * 8.0;
  vec3 colour = mix(picture, rim.rgb, clamp(edge * rim.a + band * 0.3, 0.0, 1.0));
  float marks = g_avB0D[vItem].y;
  if (marks >= 0.5 && marks < 1.5 && vTexCoord.x > 0.86 && vTexCoord.y > 0.8) colour = mix(colour, vec3(0.3, 1.0, 0.3), 0.8);
  if (marks >= 1.5 && vTexCoord.x > 0.86 && vTexCoord.y > 0.8) colour = mix(colour, vec3(1.0, 0.3, 0.2), 0.8);
  if (g_avB0D[vItem].z > 0.5) colour = vec3(dot(colour, vec3(0.3, 0.59, 0.11)));
  outColour = vec4(colour * vColour.rgb, vColour.a);
}
