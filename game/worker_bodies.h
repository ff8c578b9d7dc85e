#pragma once
// Start and stop of the five worker threads. StopWorkerThreads sets the stop flag, wakes each
// stoppable thread through its own event and joins it; the matchmaker thread may sit in a network
// connect and is left to end with the process.

// One-time initialisation: starts the threads in the order of eWorkerThread. Returns false when one
// could not be created (those that could keep running).
bool StartWorkerThreads();
// Shutdown: stops and joins the computer-player, route, cloud and gamepad-probe threads, then the
// helpers of the computer players' rebuild.
void StopWorkerThreads();
