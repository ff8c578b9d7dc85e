#version 330 core
// Flag globes and their shells: the flag's cell of the sheet (the sphere's uv spans one cell from the
// cell's origin), shaded by three weights: (0.7, 0.5, sunlight) for the globe, (1, 0, 0) for a blinking
// shell and (0, 0.2, 0) for a quiet one.
in vec2 vTexCoord;
in vec3 vNormal;
layout(std140) uniform cbMeshHighlight_PS0 {
  vec4 g_vColour;
  vec4 g_vCellAndWeights;  // cell origin u, v; weights s0, s1
  vec4 g_vWeight2;         // s2
};
uniform sampler2D g_tFlags_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  vec3 n = normalize(vNormal);
  vec3 flag = texture(g_tFlags_PS0, g_vCellAndWeights.xy + vTexCoord).rgb * g_vColour.rgb;
  float s0 = g_vCellAndWeights.z, s1 = g_vCellAndWeights.w, s2 = g_vWeight2.x;
  // Light from the upper left of the view, dimmed on the night side by s2.
  float shade = 0.55 + 0.45 * max(dot(n, normalize(vec3(-0.4, 0.5, 0.75))), 0.0);
  bool globe = s1 >= 0.45;
  vec3 colour = globe ? flag * (s0 * shade * (0.45 + 0.55 * s2) + s1 * 0.3) : flag * (s0 + s1 * 2.0);
  float alpha = globe ? 1.0 : 0.25 + 0.35 * s0;
  outColour = vec4(colour, alpha);
}
