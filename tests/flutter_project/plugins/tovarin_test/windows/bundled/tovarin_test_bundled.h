// A library that the test plug-in ships beside itself and imports.
#ifndef TOVARIN_TEST_BUNDLED_H_
#define TOVARIN_TEST_BUNDLED_H_

#ifdef TOVARIN_TEST_BUNDLED_IMPL
#define TOVARIN_TEST_BUNDLED_EXPORT __declspec(dllexport)
#else
#define TOVARIN_TEST_BUNDLED_EXPORT __declspec(dllimport)
#endif

extern "C" TOVARIN_TEST_BUNDLED_EXPORT int TovarinTestBundledAnswer();

#endif  // TOVARIN_TEST_BUNDLED_H_
