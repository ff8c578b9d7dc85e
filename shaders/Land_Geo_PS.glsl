#version 330 core
// Globe land, debug view: the geo channels unlit.
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vWorldPos;
in float vMountainMult;
// Land and water: channel mask, then sheet flag, far fade, cloud shadow and light levels.
layout(std140) uniform cbGlobeSurface_PS0 {
  vec4 g_vChannelMask;
  vec4 g_vSurfaceParams;
};
// Per-frame constants: the sun direction in xyz, the ambient light in w.
layout(std140) uniform cbFrame_PS1 {
  vec4 g_vFrameSunAndAmbient;
};
uniform sampler2D g_tNormalMap_PS0;
uniform sampler2D g_tWorld_PS1;
uniform sampler2D g_tGeo_PS2;
uniform sampler2D g_tUrban_PS4;
uniform sampler2D g_tClouds_PS7;
uniform sampler2D g_tCloudDetail_PS8;
uniform sampler2D g_tLand_PS9;
layout(location = 0) out vec4 outColour;

void main() {
  outColour = vec4(texture(g_tGeo_PS2, vTexCoord).rgb, 1.0) * g_vChannelMask;
}
