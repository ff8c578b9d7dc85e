// The hand-over of the wind field between the main thread and the cloud thread.
#include <gtest/gtest.h>

#include <thread>

#include "core/worker_threads.h"
#include "render/clouds.h"
#include "render/wind_field.h"
#include "render_test_util.h"

namespace {

TEST(CloudThread, StepsRunOnTheCloudThreadAndLevelResetsWaitForThem) {
  cFixedRenderInputs inputs;
  inputs->gameDeltaSeconds = 0.05f;
  inputs->timeScale = 1.0f;
  SetWindFieldAtRest(&g_WindField);
  g_nWindStrokes = 0;
  AddPressureBump(0.5f, 0.5f, 0.2f, 0.3f);
  g_bWorkerThreadsStopping.store(false);
  g_bCloudThreadRunning.store(true);
  std::thread cloud(CloudFieldThreadProc);
  for (int frame = 0; frame < 50; ++frame) {
    WaitForCloudFieldStep();  // what UpdateClouds does before it touches the field
    SampleWindField(0.5f, 0.5f, &inputs->mouseZoomDrag, &inputs->brightness, &inputs->effectsVolume);
    WrapVelocityBorders();
    StartCloudFieldStep();  // and last
  }
  // A level start resets the field while a step may still run.
  ResetWindEvents();
  SetWindFieldAtRest(&g_WindField);
  g_bWorkerThreadsStopping.store(true);
  g_hCloudStepEvent.Set();
  cloud.join();
  g_bCloudThreadRunning.store(false);
  g_bWorkerThreadsStopping.store(false);
  g_hCloudStepEvent.TryConsume();
  g_hCloudDoneEvent.TryConsume();
  EXPECT_EQ(g_WindField.u[10][10], 0.0f);
  // With the thread gone a step runs on the caller and nothing waits.
  StartCloudFieldStep();
  WaitForCloudFieldStep();
}

}  // namespace
