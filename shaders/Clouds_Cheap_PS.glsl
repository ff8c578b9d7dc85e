#version 330 core
// Clouds, cheap form: the cloud target unshaded.
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vWorldPos;
in float vMountainMult;
uniform sampler2D g_tClouds_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  outColour = vec4(1.0, 1.0, 1.0, texture(g_tClouds_PS0, vTexCoord).r);
}
