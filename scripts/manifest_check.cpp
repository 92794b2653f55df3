// The host's own manifest reader (update/manifest.cpp) as a command, built
// natively: reads a manifest from standard input and exits 0 when the host
// would accept it, or prints what the host would refuse in it and exits 1.
// ./dev sign-update runs it before signing, so that a release can never sign
// a manifest that no host accepts.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "update/manifest.h"

int main() {
  std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if (std::cin.bad()) {
    std::fputs("cannot read the manifest\n", stderr);
    return 2;
  }
  std::string problem;
  if (ReadManifest(bytes, &problem)) {
    return 0;
  }
  std::printf("%s\n", problem.c_str());
  return 1;
}
