#ifndef STANDIN_WRAPPER_FLUTTER_ENGINE_METHOD_RESULT_H_
#define STANDIN_WRAPPER_FLUTTER_ENGINE_METHOD_RESULT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "binary_messenger.h"
#include "method_codec.h"
#include "method_result.h"

namespace flutter {

// Holds the messenger's reply function for one incoming message and makes
// sure that at most one response goes back through it.
class ReplyManager {
 public:
  explicit ReplyManager(BinaryReply reply_handler);
  // Warns when no response was ever sent: the sender waits forever.
  ~ReplyManager();

  ReplyManager(const ReplyManager&) = delete;
  ReplyManager& operator=(const ReplyManager&) = delete;

  // Sends `data`, or the empty reply when it is null. Only the first call
  // sends anything.
  void SendResponseData(const std::vector<uint8_t>* data);

 private:
  BinaryReply reply_handler_;
  bool responded_ = false;
};

namespace internal {
void ReportDuplicateResult();
void ReportUnencodableResult();
}  // namespace internal

// The result handed to a method call handler: encodes the first answer with
// the channel's codec and sends it as the reply; later answers are dropped.
template <typename T>
class EngineMethodResult : public MethodResult<T> {
 public:
  // `codec` must outlive this result.
  EngineMethodResult(BinaryReply reply_handler, const MethodCodec<T>* codec)
      : reply_manager_(std::move(reply_handler)), codec_(codec) {}

 protected:
  void SuccessInternal(const T* result) override {
    if (ClaimAnswer()) {
      SendEnvelope(codec_->EncodeSuccessEnvelope(result));
    }
  }

  void ErrorInternal(const std::string& error_code,
                     const std::string& error_message,
                     const T* error_details) override {
    if (ClaimAnswer()) {
      SendEnvelope(codec_->EncodeErrorEnvelope(error_code, error_message, error_details));
    }
  }

  void NotImplementedInternal() override {
    if (ClaimAnswer()) {
      reply_manager_.SendResponseData(nullptr);
    }
  }

 private:
  bool ClaimAnswer() {
    if (answered_) {
      internal::ReportDuplicateResult();
      return false;
    }
    answered_ = true;
    return true;
  }

  // A value the codec refuses still has to be answered, or the caller would
  // wait forever: it becomes "not implemented".
  void SendEnvelope(const std::unique_ptr<std::vector<uint8_t>>& envelope) {
    if (!envelope) {
      internal::ReportUnencodableResult();
    }
    reply_manager_.SendResponseData(envelope.get());
  }

  ReplyManager reply_manager_;
  const MethodCodec<T>* codec_;
  bool answered_ = false;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_FLUTTER_ENGINE_METHOD_RESULT_H_
