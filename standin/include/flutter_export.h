// The export macro of the engine library's flat interface.
#ifndef STANDIN_INCLUDE_FLUTTER_EXPORT_H_
#define STANDIN_INCLUDE_FLUTTER_EXPORT_H_

// The library itself is built with FLUTTER_DESKTOP_LIBRARY defined; everyone
// else imports its functions.
#ifdef FLUTTER_DESKTOP_LIBRARY
#define FLUTTER_EXPORT __declspec(dllexport)
#else
#define FLUTTER_EXPORT __declspec(dllimport)
#endif

#endif  // STANDIN_INCLUDE_FLUTTER_EXPORT_H_
