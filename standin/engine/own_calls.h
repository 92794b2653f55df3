// The engine's calls into the host and the application that are on the
// stack: the real engine would be destroyed under its own frames if it were
// destroyed during one of them, which crashes.
#ifndef STANDIN_ENGINE_OWN_CALLS_H_
#define STANDIN_ENGINE_OWN_CALLS_H_

namespace standin {

class OwnCalls {
 public:
  bool Inside() const { return depth_ > 0; }

 private:
  friend class OwnCallScope;
  int depth_ = 0;
};

// Counts one call for as long as it lives. Destroying the engine inside it
// ends the process, so the counter always outlives the scope.
class OwnCallScope {
 public:
  explicit OwnCallScope(OwnCalls& calls) : calls_(calls) { ++calls_.depth_; }
  ~OwnCallScope() { --calls_.depth_; }

  OwnCallScope(const OwnCallScope&) = delete;
  OwnCallScope& operator=(const OwnCallScope&) = delete;

 private:
  OwnCalls& calls_;
};

}  // namespace standin

#endif  // STANDIN_ENGINE_OWN_CALLS_H_
