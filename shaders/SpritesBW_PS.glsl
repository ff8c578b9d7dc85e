#version 330 core
// The grey quad layer: the texture times the vertex colour, turned grey.
in vec4 vColour;
in vec2 vTexCoord;
uniform sampler2D g_tTexture_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  vec4 c = texture(g_tTexture_PS0, vTexCoord) * vColour;
  float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  outColour = vec4(vec3(grey), c.a);
}
