#version 330 core
// Sets a target to the vertex colour.
in vec4 vColour;
in vec2 vTexCoord;
layout(location = 0) out vec4 outColour;

void main() {
  outColour = vColour;
}
