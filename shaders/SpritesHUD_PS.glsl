#version 330 core
// Info tags: the close-up's two latest cells cross-faded (or the given texture), the owner's flag in a
// band along the top, the damage flicker, the bonus and malus marks and the rim colour.
// Tile words per item: A (cell u, v, width), B0 cross-fade, B1-B3 flicker phase, random and flicker,
// C (flag cell u, v, width, flag alpha), D0 marks (1 bonus, 2 malus), D1 greyed, E0 strength; the
// tile's alpha and tint come with the vertex colour, the rim colour in array 0. The quad queue binds
// the flags sheet beside the tag's own texture.
in vec4 vColour;
in vec2 vTexCoord;
flat in int vItem;
flat in vec4 vRim;  // the item's values of the tile arrays, from the vertex shader
flat in vec4 vB0D;
flat in vec4 vFlickerE;
flat in vec4 vCell;
flat in vec4 vFlag;
uniform sampler2D g_tTexture_PS0;
uniform sampler2D g_tFlags_PS2;
layout(location = 0) out vec4 outColour;

void main() {
  vec4 cell = vCell;
  vec2 uv = cell.z > 0.0 ? cell.xy + vTexCoord * cell.z : vTexCoord;
  vec3 picture = texture(g_tTexture_PS0, uv).rgb;
  if (cell.z > 0.0) picture = mix(picture, texture(g_tTexture_PS0, uv + vec2(0.1, 0.0)).rgb, vB0D.x);
  // The owner's flag, whole, in a band along the top (a flag width of 0: no flag). Sampled outside the
  // band's test so that the sheet's mip level is chosen from smooth coordinates.
  const float kBand = 0.16;
  vec4 flag = vFlag;
  vec3 tileFlag = texture(g_tFlags_PS2, flag.xy + vec2(vTexCoord.x, min(vTexCoord.y / kBand, 1.0)) * flag.z).rgb;
  float inBand = step(vTexCoord.y, kBand) * step(1e-6, flag.z);
  picture = mix(picture, tileFlag, inBand * clamp(flag.w, 0.0, 1.0));
  vec4 f = vFlickerE;
  picture = mix(picture, vec3(1.0, 0.35, 0.2), f.z * step(0.5, f.y));
  vec4 rim = vRim;
  float edge = max(max(abs(vTexCoord.x - 0.5), abs(vTexCoord.y - 0.5)) * 2.0 - 0.88, 0.0) * 8.0;
  vec3 colour = mix(picture, rim.rgb, clamp(edge * rim.a, 0.0, 1.0));
  float marks = vB0D.y;
  if (marks >= 0.5 && marks < 1.5 && vTexCoord.x > 0.86 && vTexCoord.y > 0.8) colour = mix(colour, vec3(0.3, 1.0, 0.3), 0.8);
  if (marks >= 1.5 && vTexCoord.x > 0.86 && vTexCoord.y > 0.8) colour = mix(colour, vec3(1.0, 0.3, 0.2), 0.8);
  if (vB0D.z > 0.5) colour = vec3(dot(colour, vec3(0.3, 0.59, 0.11)));
  outColour = vec4(colour * vColour.rgb, vColour.a);
}
