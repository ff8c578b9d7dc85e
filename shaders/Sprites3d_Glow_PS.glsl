#version 330 core
// The city lights: the soft round glow of the glow texture the lights were drawn with (fontglow2,
// exp(-3 r^2) - exp(-3) from the quad's centre to its inscribed circle, in every channel) computed
// here in place of the lookup, times the vertex colour.
in vec4 vColour;
in vec2 vTexCoord;
layout(location = 0) out vec4 outColour;

void main() {
  vec2 p = vTexCoord * 2.0 - 1.0;
  // exp(-3 r^2) as exp2(-3 log2(e) r^2).
  float glow = max(exp2(-4.3280851 * dot(p, p)) - 0.049787068, 0.0);
  outColour = vec4(glow) * vColour;
}
