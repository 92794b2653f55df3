// The host's own modal loops: a popup menu, a dialog or a wait that runs a
// message loop inside a handler of the main window. Whatever is posted to the
// thread (the application's method calls among it) is dispatched inside them,
// so the parts on their stack must outlive them. Each loop is counted while it
// runs and says how to end it early, so that a close can end it; the window
// itself goes only once no frame of the host is on the stack
// (runner/message_loop.h).
#ifndef COMMON_MODAL_LOOPS_H_
#define COMMON_MODAL_LOOPS_H_

#include <cstddef>
#include <functional>
#include <vector>

class ModalLoops {
 public:
  // Makes one loop return as soon as it next looks; it must not block or
  // dispatch messages itself.
  using Ender = std::function<void()>;
  // Told true when the first loop starts and false when the last has returned.
  using Observer = std::function<void(bool running)>;

  // Counts one loop for as long as it lives, on the stack of the function
  // that runs the loop.
  class Scope {
   public:
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    friend class ModalLoops;
    explicit Scope(ModalLoops& loops) : loops_(loops) {}
    ModalLoops& loops_;
  };

  explicit ModalLoops(Observer observer = nullptr);
  ModalLoops(const ModalLoops&) = delete;
  ModalLoops& operator=(const ModalLoops&) = delete;

  // Call just before the loop starts, and keep the scope until it returns.
  // A frame that must finish after its loop (to answer for it) may enter
  // with no ender around the loop's own scope.
  [[nodiscard]] Scope Enter(Ender end);

  size_t depth() const { return enders_.size(); }
  bool running() const { return !enders_.empty(); }

  // Asks every running loop to end, innermost first. They return one by one
  // as control comes back to each.
  void EndAll();

 private:
  void Leave();

  Observer observer_;
  std::vector<Ender> enders_;
};

#endif  // COMMON_MODAL_LOOPS_H_
