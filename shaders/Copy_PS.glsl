#version 330 core
// Copies a texture, times the vertex colour.
in vec4 vColour;
in vec2 vTexCoord;
uniform sampler2D g_tTexture_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  outColour = texture(g_tTexture_PS0, vTexCoord) * vColour;
}
