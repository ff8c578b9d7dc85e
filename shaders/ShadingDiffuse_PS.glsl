#include "Prelude_FlagGlobe_PS.glsl"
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
  vec3 flag = texture(g_tFlags_PS0, g_vCellAndWeights.xy + vTexCoord).rgb * g_vColour.rgb;
  outColour = ShadeFlagGlobe(vNormal, flag, g_vCellAndWeights.z, g_vCellAndWeights.w, g_vWeight2.x);
}
