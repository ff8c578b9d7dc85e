#version 330 core
// The high cloud layer from afar: thinner wisps from another part of the cloud picture.
in vec2 vTexCoord;
in vec3 vNormal;
in vec4 vFarLight;
// Cloud layer: the near factor in x (1 close to the globe, 0 from zoom 1.5 out).
layout(std140) uniform cbCloudOpacity_PS0 {
  vec4 g_vCloudOpacity;
};
uniform sampler2D g_tClouds_PS0;
uniform sampler2D g_tCloudDetail_PS1;
layout(location = 0) out vec4 outColour;

// The cloud picture wraps the globe by azimuth and polar angle (three times around, twice from pole
// to pole), which would squeeze it into streaks toward the poles; over each polar cap the picture is
// laid flat instead, cross-faded in between about 70 and 80 degrees of latitude.
// Draws that lie wholly below the band (the weight is 0 on every pixel: chosen per draw by the game) are
// built with BELOW_POLAR_BAND and leave the cross-fade out.
float PolarCloudWeight(vec3 n) { return smoothstep(0.94, 0.985, abs(n.z)); }
vec2 PolarCloudCoord(vec3 n) { return n.xy * 0.6 + (n.z > 0.0 ? vec2(0.13, 0.71) : vec2(0.58, 0.29)); }

void main() {
  vec3 dir = vNormal;  // near enough to unit length for the weight and the flat picture
  vec2 coord = vTexCoord * vec2(1.0, 1.0) + vec2(0.37, 0.21);
  float picture = texture(g_tClouds_PS0, coord).r;
#ifndef BELOW_POLAR_BAND
  float polar = PolarCloudWeight(dir);
  if (polar > 0.0) picture = mix(picture, textureLod(g_tClouds_PS0, PolarCloudCoord(dir) + vec2(0.37, 0.21), 0.0).r, polar);
#endif
  float c = smoothstep(0.22, 0.85, picture);
  c = smoothstep(0.35, 0.95, c);
  outColour = vec4(vFarLight.rgb, clamp(c * 1.15, 0.0, 1.0) * vFarLight.a);
}
