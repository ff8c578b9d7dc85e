#pragma once
// The game's top level: the one place that knows every subsystem. It calls their one-time
// initialisation, level reset, per-frame update, frame render, device-object creation and release,
// and shutdown, each in one fixed order, and performs the two deferred level changes of the tick.
#include "core/types.h"
#include "platform/gpu/gpu.h"

void InitGameOnce();
void StartLevel(i32 level);
// Safe to call twice (the frontend's game tab, then the main loop at quit).
void EndLevel();
void UpdateGameFrame();
void RenderGameFrame();
void BeginSceneRender();
void DiscardFrameQueues();
// Returns the render states' result (the screen targets); every other step reports through its own
// tables.
GpuResult CreateAllDeviceObjects(cGpuDevice* device);
void DestroyAllDeviceObjects();
void ShutdownGame();
// The tick of the game and real clocks: the game clock stands while the frontend pauses the game.
void TickClocks();

// Every step of the lists above passes its call text through this hook when it is set; the step
// runs only when the hook returns true. Tests record the orders with it.
typedef bool (*GameStepHook)(const char* callText);
void SetGameStepHook(GameStepHook hook);
