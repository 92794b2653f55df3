// Collects what the code under test writes to std::cerr (the wrapper's and
// the engine's diagnostics) for as long as it lives.
#ifndef TESTS_UNIT_CERR_CAPTURE_H_
#define TESTS_UNIT_CERR_CAPTURE_H_

#include <iostream>
#include <sstream>
#include <string>

class CerrCapture {
 public:
  CerrCapture() : previous_(std::cerr.rdbuf(captured_.rdbuf())) {}
  ~CerrCapture() { std::cerr.rdbuf(previous_); }
  CerrCapture(const CerrCapture&) = delete;
  CerrCapture& operator=(const CerrCapture&) = delete;

  std::string text() const { return captured_.str(); }

 private:
  std::ostringstream captured_;
  std::streambuf* previous_;
};

#endif  // TESTS_UNIT_CERR_CAPTURE_H_
