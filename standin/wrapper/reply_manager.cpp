/*
 * Passes a binary reply to the stored handler at most once. SendResponseData moves the handler
 * out, marks the manager as responded and calls the handler with the bytes, or with null and size
 * zero. A later send, or destruction without any send, only prints a line to standard error.
 */
#include <iostream>
#include <utility>

#include "flutter/engine_method_result.h"

namespace flutter {

ReplyManager::ReplyManager(BinaryReply reply_handler) : reply_handler_(std::move(reply_handler)) {}

ReplyManager::~ReplyManager() {
  if (!responded_) {
    std::cerr << "Warning: Failed to respond to a message. This is a memory leak." << std::endl;
  }
}

void ReplyManager::SendResponseData(const std::vector<uint8_t>* data) {
  if (responded_) {
    std::cerr << "Error: Response can be set only once. Ignoring duplicate response." << std::endl;
    return;
  }
  responded_ = true;
  // Moving the handler out releases it with this call, so it can never run twice; an empty handler
  // still counts as a response.
  BinaryReply reply = std::move(reply_handler_);
  reply_handler_ = nullptr;
  if (!reply) {
    return;
  }
  if (data == nullptr) {
    reply(nullptr, 0);
  } else {
    reply(data->data(), data->size());
  }
}

namespace internal {

void ReportDuplicateResult() {
  std::cerr << "Error: Only one of Success, Error, or NotImplemented can be called, and it can "
               "be called exactly once. Ignoring duplicate result."
            << std::endl;
}

void ReportUnencodableResult() {
  std::cerr << "Error: Unable to encode the result; answering not implemented." << std::endl;
}

}  // namespace internal

}  // namespace flutter
