#version 330 core
// The flag globes' prelude, put by the shader loader in place of a stem's first line
// #include "Prelude_FlagGlobe_PS.glsl": the shading of a flag globe or its shell from the flag's colour
// and the sphere's three weights, (0.7, 0.5, sunlight) for a globe, (1, 0, 0) for a blinking shell and
// (0, 0.2, 0) for a quiet one. The one-by-one and the batched draws share it, so they look alike.
vec4 ShadeFlagGlobe(vec3 normal, vec3 flag, float s0, float s1, float s2) {
  vec3 n = normalize(normal);
  // Light from the upper left of the view, dimmed on the night side by s2.
  float shade = 0.55 + 0.45 * max(dot(n, normalize(vec3(-0.4, 0.5, 0.75))), 0.0);
  bool globe = s1 >= 0.45;
  vec3 colour = globe ? flag * (s0 * shade * (0.45 + 0.55 * s2) + s1 * 0.3) : flag * (s0 + s1 * 2.0);
  float alpha = globe ? 1.0 : 0.25 + 0.35 * s0;
  return vec4(colour, alpha);
}
