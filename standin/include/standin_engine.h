// What the stand-in engine library offers tests beyond the engine's own
// interface.
#ifndef STANDIN_INCLUDE_STANDIN_ENGINE_H_
#define STANDIN_INCLUDE_STANDIN_ENGINE_H_

// A null, freed or foreign handle given to any of the library's functions,
// or a messenger used after its engine is gone, ends the process at once
// with this exit code and one line on standard error, where the real engine
// would crash. Freed engines, messengers, view controllers and views are
// overwritten with poison and never reused.
#define STANDIN_HANDLE_FAULT_EXIT_CODE 70

// Read when an engine is created: window message numbers (decimal or 0x
// hexadecimal, separated by commas) that the engine's top-level window
// handling reports handled, with result 0, as the real one does for some
// messages. Anything else in it makes the engine's creation fail.
#define STANDIN_CONSUMED_MESSAGES_VARIABLE "STANDIN_ENGINE_CONSUMED_MESSAGES"

#endif  // STANDIN_INCLUDE_STANDIN_ENGINE_H_
