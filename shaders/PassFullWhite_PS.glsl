#version 330 core
// Fills with white.
in vec4 vColour;
in vec2 vTexCoord;
layout(location = 0) out vec4 outColour;

void main() {
  outColour = vec4(1.0);
}
