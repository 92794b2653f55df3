#include "update/http_get.h"

#include <winhttp.h>

#include <algorithm>
#include <array>
#include <atomic>

namespace {

constexpr size_t kReadBufferBytes = size_t{64} * 1024;

// What one request's completions leave for the worker. WinHTTP holds a
// reference from the moment the context is set on the request until the
// request's last callback (WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING), so a
// worker that gave up on a cancelled request never frees a buffer that a
// late read still fills.
class RequestContext {
 public:
  static RequestContext* Create() {
    auto* context = new RequestContext();
    if (!context->completed_) {
      delete context;
      return nullptr;
    }
    return context;
  }

  void AddRef() { references_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
    }
  }

  void Complete(DWORD status, DWORD bytes, DWORD error) {
    status_ = status;
    bytes_ = bytes;
    error_ = error;
    // An auto-reset event: one wait per step.
    (void)::SetEvent(completed_.get());
  }

  HANDLE completed() const { return completed_.get(); }
  DWORD status() const { return status_; }
  DWORD bytes() const { return bytes_; }
  DWORD error() const { return error_; }
  uint8_t* buffer() { return buffer_.data(); }

 private:
  RequestContext() : completed_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

  std::atomic<int> references_{1};
  UniqueKernelHandle completed_;
  // Written by the callback before the event is set, read after the wait.
  DWORD status_ = 0;
  DWORD bytes_ = 0;
  DWORD error_ = 0;
  std::array<uint8_t, kReadBufferBytes> buffer_{};
};

struct ContextReference {
  RequestContext* context;
  ~ContextReference() { context->Release(); }
};

void CALLBACK OnRequestStatus(HINTERNET /*handle*/,
                              DWORD_PTR context_value,
                              DWORD status,
                              void* information,
                              DWORD information_length) {
  auto* context = reinterpret_cast<RequestContext*>(context_value);
  // Sessions and connections carry no context.
  if (context == nullptr) {
    return;
  }
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      context->Complete(status, 0, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      context->Complete(status, *static_cast<DWORD*>(information), 0);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      context->Complete(status, information_length, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      context->Complete(status, 0, static_cast<WINHTTP_ASYNC_RESULT*>(information)->dwError);
      break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      context->Release();
      break;
    default:
      break;
  }
}

HttpOutcome Failed(DWORD error) {
  return {HttpOutcome::Kind::kFailed, error, 0};
}

// Waits for the step begun by `started` to complete as `expected`. The
// cancel event is first in the list, so it wins over a completion that
// arrived at the same time.
std::optional<HttpOutcome> Await(BOOL started,
                                 RequestContext& context,
                                 HANDLE cancel,
                                 DWORD expected) {
  if (!started) {
    return Failed(::GetLastError());
  }
  const HANDLE handles[] = {cancel, context.completed()};
  const DWORD waited = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  if (waited == WAIT_OBJECT_0) {
    return HttpOutcome{HttpOutcome::Kind::kCancelled, 0, 0};
  }
  if (waited != WAIT_OBJECT_0 + 1) {
    return Failed(::GetLastError());
  }
  if (context.status() != expected) {
    return Failed(context.status() == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR
                      ? context.error()
                      : static_cast<DWORD>(ERROR_WINHTTP_INTERNAL_ERROR));
  }
  return std::nullopt;
}

std::optional<uint64_t> ContentLengthOf(HINTERNET request) {
  wchar_t text[32] = {};
  DWORD size = sizeof(text);
  if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                             text, &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  return ParseContentLength(text);
}

}  // namespace

std::optional<uint64_t> ParseContentLength(const wchar_t* text) {
  if (text == nullptr || *text == L'\0') {
    return std::nullopt;
  }
  uint64_t value = 0;
  for (const wchar_t* c = text; *c != L'\0'; ++c) {
    if (*c < L'0' || *c > L'9') {
      return std::nullopt;
    }
    const auto digit = static_cast<uint64_t>(*c - L'0');
    if (value > (UINT64_MAX - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

UniqueWinHttp OpenHttpSession(const wchar_t* user_agent) {
  UniqueWinHttp session(::WinHttpOpen(user_agent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                      WINHTTP_FLAG_ASYNC));
  if (!session) {
    // Before Windows 8.1 there is no automatic proxy; the configured one is
    // the next best.
    session.reset(::WinHttpOpen(user_agent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                WINHTTP_FLAG_ASYNC));
  }
  if (!session) {
    return session;
  }
  if (::WinHttpSetStatusCallback(
          session.get(), OnRequestStatus,
          WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
          0) == WINHTTP_INVALID_STATUS_CALLBACK) {
    session.reset();
  }
  return session;
}

HttpOutcome HttpGet(HINTERNET session, const UpdateUrl& url, HANDLE cancel, HttpBody& body) {
  RequestContext* context = RequestContext::Create();
  if (context == nullptr) {
    return Failed(::GetLastError());
  }
  const ContextReference own_reference{context};

  // Declared before the request, so the request closes first.
  const UniqueWinHttp connection(::WinHttpConnect(session, url.host.c_str(), url.port, 0));
  if (!connection) {
    return Failed(::GetLastError());
  }
  const UniqueWinHttp request(
      ::WinHttpOpenRequest(connection.get(), L"GET", url.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                           WINHTTP_DEFAULT_ACCEPT_TYPES, url.secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) {
    return Failed(::GetLastError());
  }
  // A redirect must come back as an answer, never be followed: without this
  // setting the request would go wherever the server points.
  DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  if (!::WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirects,
                          sizeof(redirects))) {
    return Failed(::GetLastError());
  }
  void* context_value = context;
  context->AddRef();
  if (!::WinHttpSetOption(request.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context_value,
                          sizeof(context_value))) {
    const DWORD error = ::GetLastError();
    context->Release();
    return Failed(error);
  }
  const auto context_word = reinterpret_cast<DWORD_PTR>(context);

  if (auto outcome = Await(::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                                WINHTTP_NO_REQUEST_DATA, 0, 0, context_word),
                           *context, cancel, WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE)) {
    return *outcome;
  }
  if (auto outcome = Await(::WinHttpReceiveResponse(request.get(), nullptr), *context, cancel,
                           WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE)) {
    return *outcome;
  }

  DWORD status = 0;
  DWORD status_size = sizeof(status);
  if (!::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return Failed(::GetLastError());
  }
  if (status >= 300 && status < 400) {
    return {HttpOutcome::Kind::kRedirect, 0, status};
  }
  if (status != 200) {
    return {HttpOutcome::Kind::kBadStatus, 0, status};
  }
  if (!body.Begin(ContentLengthOf(request.get()))) {
    return {HttpOutcome::Kind::kStopped, 0, status};
  }

  while (true) {
    // Ask what is there before reading: under Wine an asynchronous read of
    // more than has arrived blocks the caller until the whole buffer is full
    // or the receive timeout ends it.
    if (auto outcome = Await(::WinHttpQueryDataAvailable(request.get(), nullptr), *context, cancel,
                             WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE)) {
      return *outcome;
    }
    const DWORD available = context->bytes();
    if (available == 0) {
      return {HttpOutcome::Kind::kComplete, 0, status};
    }
    const auto wanted = static_cast<DWORD>(
        std::min<size_t>({available, kReadBufferBytes, std::max<size_t>(body.Room(), 1)}));
    if (auto outcome = Await(::WinHttpReadData(request.get(), context->buffer(), wanted, nullptr),
                             *context, cancel, WINHTTP_CALLBACK_STATUS_READ_COMPLETE)) {
      return *outcome;
    }
    if (context->bytes() == 0) {
      return {HttpOutcome::Kind::kComplete, 0, status};
    }
    if (!body.Add(context->buffer(), context->bytes())) {
      return {HttpOutcome::Kind::kStopped, 0, status};
    }
  }
}
