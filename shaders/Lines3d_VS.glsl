#version 330 core
// Thin world lines: world positions through the view-projection.
layout(location = 0) in vec3 inPosition;
layout(location = 5) in vec4 inColour;
layout(location = 3) in vec2 inTexCoord;
layout(std140) uniform cbLines_VS0 {
  mat4 g_mViewProjection;
  mat4 g_mWorld;
};
out vec4 vColour;
out vec2 vTexCoord;

void main() {
  gl_Position = vec4(inPosition, 1.0) * g_mViewProjection;
  vColour = inColour;
  vTexCoord = inTexCoord;
}
