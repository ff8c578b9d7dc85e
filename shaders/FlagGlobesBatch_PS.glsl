#version 330 core
// Flag globes and their shells, sixteen spheres a draw: the flag's cell of the sheet shaded by the
// sphere's three weights: (0.7, 0.5, sunlight) for a globe, (1, 0, 0) for a blinking shell and
// (0, 0.2, 0) for a quiet one.
in vec2 vTexCoord;
in vec3 vNormal;
flat in int vTile;
flat in vec2 vCell;
flat in vec3 vWeights;
uniform sampler2D g_tFlags_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  vec3 n = normalize(vNormal);
  vec3 flag = texture(g_tFlags_PS0, vCell + vTexCoord).rgb;
  float s0 = vWeights.x, s1 = vWeights.y, s2 = vWeights.z;
  // Light from the upper left of the view, dimmed on the night side by s2.
  float shade = 0.55 + 0.45 * max(dot(n, normalize(vec3(-0.4, 0.5, 0.75))), 0.0);
  bool globe = s1 >= 0.45;
  vec3 colour = globe ? flag * (s0 * shade * (0.45 + 0.55 * s2) + s1 * 0.3) : flag * (s0 + s1 * 2.0);
  float alpha = globe ? 1.0 : 0.25 + 0.35 * s0;
  outColour = vec4(colour, alpha);
}
