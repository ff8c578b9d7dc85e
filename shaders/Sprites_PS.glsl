#version 330 core
// Screen quads and texts: the texture times the vertex colour. The glow sprites' variants compute the
// soft round glow of their texture in place of the lookup: exp(-k r^2) - exp(-k) from the quad's centre
// out to its inscribed circle, in every channel, with k = 4 (GLOW_SHARPNESS_4: cursorglow) or 3
// (GLOW_SHARPNESS_3: fontglow2), as the texture generator makes them.
in vec4 vColour;
in vec2 vTexCoord;
uniform sampler2D g_tTexture_PS0;
layout(location = 0) out vec4 outColour;

#ifdef GLOW_SHARPNESS_4
#define GLOW_K_LOG2E 5.7707802  // 4 log2(e)
#define GLOW_EDGE 0.018315639  // exp(-4)
#endif
#ifdef GLOW_SHARPNESS_3
#define GLOW_K_LOG2E 4.3280851  // 3 log2(e)
#define GLOW_EDGE 0.049787068  // exp(-3)
#endif

void main() {
#if defined(GLOW_K_LOG2E)
  vec2 p = vTexCoord * 2.0 - 1.0;
  // exp(-k r^2) as exp2(-k log2(e) r^2).
  float glow = max(exp2(-GLOW_K_LOG2E * dot(p, p)) - GLOW_EDGE, 0.0);
  outColour = vec4(glow) * vColour;
#else
  outColour = texture(g_tTexture_PS0, vTexCoord) * vColour;
#endif
}
