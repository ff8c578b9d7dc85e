#version 330 core
// The gamma pass: a full-screen quad in clip space.
layout(location = 0) in vec3 inPosition;
layout(location = 5) in vec4 inColour;
layout(location = 3) in vec2 inTexCoord;
out vec4 vColour;
out vec2 vTexCoord;

void main() {
  gl_Position = vec4(inPosition, 1.0);
  vColour = inColour;
  vTexCoord = inTexCoord;
}
