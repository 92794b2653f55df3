#ifndef STANDIN_WRAPPER_FLUTTER_METHOD_CALL_H_
#define STANDIN_WRAPPER_FLUTTER_METHOD_CALL_H_

#include <memory>
#include <string>
#include <utility>

#include "encodable_value.h"

namespace flutter {

// A method name with its arguments, which may be absent.
template <typename T = EncodableValue>
class MethodCall {
 public:
  MethodCall(std::string method_name, std::unique_ptr<T> arguments)
      : method_name_(std::move(method_name)), arguments_(std::move(arguments)) {}

  MethodCall(const MethodCall&) = delete;
  MethodCall& operator=(const MethodCall&) = delete;

  const std::string& method_name() const { return method_name_; }

  // Null only for a call made here without arguments; a decoded call always
  // has them, null when it carried none.
  const T* arguments() const { return arguments_.get(); }

 private:
  std::string method_name_;
  std::unique_ptr<T> arguments_;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_FLUTTER_METHOD_CALL_H_
