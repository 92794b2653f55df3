// The test FFI plug-in's library: the application would open it by name and
// call this through dart:ffi.
__declspec(dllexport) int tovarin_ffi_sum(int a, int b) {
  return a + b;
}
