#include "common/modal_loops.h"

#include <utility>

ModalLoops::Scope::~Scope() {
  loops_.Leave();
}

ModalLoops::ModalLoops(Observer observer) : observer_(std::move(observer)) {}

ModalLoops::Scope ModalLoops::Enter(Ender end) {
  enders_.push_back(std::move(end));
  if (enders_.size() == 1 && observer_) {
    observer_(true);
  }
  return Scope(*this);
}

void ModalLoops::EndAll() {
  // A copy: an ender must not change the stack, but nothing is lost if one does.
  const std::vector<Ender> enders = enders_;
  for (auto ender = enders.rbegin(); ender != enders.rend(); ++ender) {
    if (*ender) {
      (*ender)();
    }
  }
}

void ModalLoops::Leave() {
  // Scopes live on the stacks of nested loops, so they end innermost first.
  enders_.pop_back();
  if (enders_.empty() && observer_) {
    observer_(false);
  }
}
