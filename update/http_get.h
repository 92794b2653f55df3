// One GET through WinHTTP's asynchronous mode, driven from the update worker
// thread: each step waits for its completion or for the job's cancel event,
// so a cancel never waits on the network. No redirect is followed.
#ifndef UPDATE_HTTP_GET_H_
#define UPDATE_HTTP_GET_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/unique_handle.h"
#include "update/update_url.h"

// What the caller does with the response's body.
class HttpBody {
 public:
  virtual ~HttpBody() = default;
  // Once the status is 200, with the Content-Length when there is one. False
  // stops the transfer before any byte of the body is read.
  virtual bool Begin(std::optional<uint64_t> content_length) = 0;
  // The most bytes the next read may bring, at least 1; one more than the
  // body may still hold, so that a longer body shows at once.
  virtual size_t Room() const = 0;
  // False stops the transfer.
  virtual bool Add(const uint8_t* data, size_t size) = 0;
};

struct HttpOutcome {
  enum class Kind {
    kComplete,   // the whole body went to HttpBody::Add
    kCancelled,  // the cancel event was set
    kFailed,     // WinHTTP failed: `error`
    kRedirect,   // a 3xx answer: `status`
    kBadStatus,  // another answer but 200: `status`
    kStopped,    // HttpBody refused
  };
  Kind kind = Kind::kFailed;
  uint32_t error = 0;
  uint32_t status = 0;
};

// A session in asynchronous mode with the completion callback set; empty
// with the last error when WinHTTP refuses.
UniqueWinHttp OpenHttpSession(const wchar_t* user_agent);

HttpOutcome HttpGet(HINTERNET session, const UpdateUrl& url, HANDLE cancel, HttpBody& body);

// A Content-Length value: decimal digits only, within 64 bits.
std::optional<uint64_t> ParseContentLength(const wchar_t* text);

#endif  // UPDATE_HTTP_GET_H_
