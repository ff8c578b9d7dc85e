#version 330 core
// World billboards and thick world lines: world positions through the view-projection.
layout(location = 0) in vec3 inPosition;
layout(location = 5) in vec4 inColour;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in float inMountainMult;
layout(std140) uniform cbViewProjection_VS0 {
  mat4 g_mViewProjection;
};
out vec4 vColour;
out vec2 vTexCoord;

void main() {
  gl_Position = vec4(inPosition, 1.0) * g_mViewProjection;
  vColour = inColour;
  vTexCoord = inTexCoord;
}
