#pragma once
// How long the batch tool takes to start: with TINTARA_BATCH_STARTUP_CLOCK set in the environment,
// the moment the first picture is opened is written to standard error, once, as
//   tintara-batch: startup-clock cpu_ns=C monotonic_ns=M
// C being the processor time the process has taken since it started (every thread, user and
// system, the loading of its libraries included) and M the monotonic clock (CLOCK_MONOTONIC), for
// a caller that noted the clock before starting it. bench/startup_time.sh reads it.
namespace tintara {

// Called as a picture is about to be opened; does anything only the first time, and only when asked.
void NoteFirstPictureOpen();

} // namespace tintara
