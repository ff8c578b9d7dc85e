#pragma once
// Shared set-up of the renderer tests: fixed inputs and a standard globe camera.
#include "render/render_inputs_local.h"

struct cFixedRenderInputs {
  cFixedRenderInputs() {
    render_inputs::FixedInputs() = render_inputs::cFixedInputs();
    render_inputs::FixedInputs().active = true;
  }
  ~cFixedRenderInputs() { render_inputs::FixedInputs() = render_inputs::cFixedInputs(); }
  render_inputs::cFixedInputs& operator*() { return render_inputs::FixedInputs(); }
  render_inputs::cFixedInputs* operator->() { return &render_inputs::FixedInputs(); }
};
