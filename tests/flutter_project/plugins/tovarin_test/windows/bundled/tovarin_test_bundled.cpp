/*
 * Returns the constant 42, which the plug-in's echo method reports as "bundled".
 */
#include "tovarin_test_bundled.h"

int TovarinTestBundledAnswer() {
  return 42;
}
