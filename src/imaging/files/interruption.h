#pragma once
// How the programs end when they are told to stop, or when a result outgrows
// the file-size limit. Both programs call this once, first thing in main.
namespace crovanta {

// Interrupt, terminate and hang-up signals remove the temporary result files
// in flight and then end the process as the signal would have (a signal that
// was ignored at start, such as a hang-up under nohup, stays ignored). A write
// past the file-size limit becomes a write error with the system's reason
// instead of a killed process. Where the system has no such signals (Windows)
// this does nothing: the next run removes what an ended one left.
void InstallInterruptionHandlers();

}  // namespace crovanta
