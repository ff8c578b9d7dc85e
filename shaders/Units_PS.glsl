#version 330 core
// Models in a close-up: a painted grey-green lit by the sun, with a rim against the backdrop; the
// two weights (night-weighted rim, day-weighted sunlight) come with the pass.
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vWorldPos;
in float vMountainMult;
in vec3 vSun;
in vec3 vView;
layout(std140) uniform cbMeshColour_PS0 {
  vec4 g_vWeights;  // w0 (rim), w1 (sunlight)
};
uniform sampler2D g_tSun_PS0;
uniform sampler2D g_tNormalMap_PS1;
layout(location = 0) out vec4 outColour;

void main() {
  vec3 n = normalize(vNormal);
  float sun = max(dot(n, normalize(vSun)), 0.0);
  float edge = 1.0 - abs(dot(n, normalize(vView)));
  float rim = edge * edge;
  vec3 paint = vec3(0.56, 0.6, 0.52);
  vec3 colour = paint * (0.22 + g_vWeights.y * 4.0 * sun) + vec3(0.7, 0.8, 1.0) * rim * g_vWeights.x * 3.0;
  outColour = vec4(colour, 1.0);
}
