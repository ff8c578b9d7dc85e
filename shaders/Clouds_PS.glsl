#version 330 core
// The low cloud layer close up: the painted cloud picture broken up by the puff detail as the camera nears, lit by the sun with a warm edge at the terminator.
in vec2 vTexCoord;
in vec3 vNormal;
in vec4 vFarLight;  // the layer's light and alpha factor (from the vertices)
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
  vec2 coord = vTexCoord;
  float picture = texture(g_tClouds_PS0, coord).r;
  float detail = texture(g_tCloudDetail_PS1, coord * 7.0).r;
#ifndef BELOW_POLAR_BAND
  float polar = PolarCloudWeight(dir);
  vec2 polarDetail = PolarCloudCoord(dir) * 7.0;
  vec2 polarDx = dFdx(polarDetail), polarDy = dFdy(polarDetail);
  if (polar > 0.0) {
    picture = mix(picture, textureLod(g_tClouds_PS0, PolarCloudCoord(dir), 0.0).r, polar);
    detail = mix(detail, textureGrad(g_tCloudDetail_PS1, polarDetail, polarDx, polarDy).r, polar);
  }
#endif
  float c = smoothstep(0.22, 0.85, picture);
  float near = clamp(g_vCloudOpacity.x, 0.0, 1.0);
  c *= mix(1.0, smoothstep(0.15, 0.75, detail) * 1.2, near);
  c = mix(c, smoothstep(0.25, 0.7, c), near);
  float alpha = clamp(c * 1.15, 0.0, 1.0) * vFarLight.a;
  outColour = vec4(vFarLight.rgb, alpha);
}
