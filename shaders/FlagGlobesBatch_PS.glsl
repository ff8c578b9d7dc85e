#include "Prelude_FlagGlobe_PS.glsl"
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
  vec3 flag = texture(g_tFlags_PS0, vCell + vTexCoord).rgb;
  outColour = ShadeFlagGlobe(vNormal, flag, vWeights.x, vWeights.y, vWeights.z);
}
