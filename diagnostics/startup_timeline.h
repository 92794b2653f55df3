// Where a start's time goes: the running instance marks the end of each step of its start-up
// with the performance counter, and once its first frame is up writes them all in one log line,
// each in microseconds since the process was created (GetProcessTimes), with the CPU time used
// so far. Nothing but the counter is read on the way to the first frame.
//
//   timeline entry=41230 console=41290 ... first-frame=152040 shown=152310 cpu=93750
//
// A step that did not happen (a hidden start is never shown) reads "none".
#ifndef DIAGNOSTICS_STARTUP_TIMELINE_H_
#define DIAGNOSTICS_STARTUP_TIMELINE_H_

// In the order of a first start. Each names the step that ends at the mark.
enum class StartupMark {
  kEntry,              // the entry point runs
  kConsole,            // attached to the parent's console, or opened one
  kCommandLine,        // the engine project, the arguments and the instance id
  kCrashHandling,      // the crash handlers installed
  kInstance,           // the instance claimed (a second start hands over instead)
  kCom,                // COM initialised for the thread
  kLogOpened,          // the log rotated and its first line written
  kEngineLibrary,      // the engine library loaded
  kHandOverWindow,     // the main window's object and its hand-over window exist
  kPlacement,          // the window's origin on the primary work area
  kNativeWindow,       // the main window's native window exists
  kWindowCreated,      // the window's title bar follows the theme, its base is ready
  kCrashReporter,      // the crash reporter's thread prepared
  kEngineCreated,      // the view controller and its engine run
  kPluginsRegistered,  // the plugins registered with the engine
  kPartsCreated,       // the tray, session watch, policy, updater and bridge exist
  kFirstFrame,         // the engine's first frame is ready
  kShown,              // the window was shown on it
  kCount,
};

// Records the performance counter for `mark`; a later call for the same mark replaces it.
// Main thread only.
void MarkStartup(StartupMark mark);

// Writes the "timeline" line to the process's log, once; later calls do nothing.
void LogStartupTimeline();

#endif  // DIAGNOSTICS_STARTUP_TIMELINE_H_
