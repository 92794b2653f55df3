// The engine's messenger: binary messages on named channels between the host
// and the application.
#ifndef STANDIN_INCLUDE_FLUTTER_MESSENGER_H_
#define STANDIN_INCLUDE_FLUTTER_MESSENGER_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "flutter_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FlutterDesktopMessenger* FlutterDesktopMessengerRef;
typedef struct FlutterDesktopMessageResponseHandle FlutterDesktopMessageResponseHandle;

// A message from the application to the host.
typedef struct {
  size_t struct_size;
  const char* channel;
  const uint8_t* message;
  size_t message_size;
  // Answer it exactly once with FlutterDesktopMessengerSendResponse, also
  // when the application expects no answer.
  const FlutterDesktopMessageResponseHandle* response_handle;
} FlutterDesktopMessage;

// An empty reply (data null, size 0) means the receiver had no handler or
// did not implement the method.
typedef void (*FlutterDesktopBinaryReply)(const uint8_t* data, size_t data_size, void* user_data);
typedef void (*FlutterDesktopMessageCallback)(FlutterDesktopMessengerRef,
                                              const FlutterDesktopMessage*,
                                              void* user_data);

// The messenger is counted: it lives while its engine does and while anyone
// holds a reference, whichever is longer. FlutterDesktopEngineGetMessenger
// gives no reference of its own; take one for as long as you keep it.
FLUTTER_EXPORT FlutterDesktopMessengerRef
FlutterDesktopMessengerAddRef(FlutterDesktopMessengerRef messenger);
// Drops a reference; the last one frees the messenger.
FLUTTER_EXPORT void FlutterDesktopMessengerRelease(FlutterDesktopMessengerRef messenger);
// False once the messenger's engine is gone: then nothing may be sent
// through it, not even an answer.
FLUTTER_EXPORT bool FlutterDesktopMessengerIsAvailable(FlutterDesktopMessengerRef messenger);
// A real lock, held until the matching unlock on the same thread: while it is
// held the engine cannot go away, so an answer checked as available can be
// sent, from any thread. Returns the messenger.
FLUTTER_EXPORT FlutterDesktopMessengerRef
FlutterDesktopMessengerLock(FlutterDesktopMessengerRef messenger);
FLUTTER_EXPORT void FlutterDesktopMessengerUnlock(FlutterDesktopMessengerRef messenger);

// Messaging, on the engine's thread unless said otherwise. Messages and
// replies are delivered asynchronously, in order, on that thread. The
// messenger must be available.
FLUTTER_EXPORT bool FlutterDesktopMessengerSend(FlutterDesktopMessengerRef messenger,
                                                const char* channel,
                                                const uint8_t* message,
                                                size_t message_size);
FLUTTER_EXPORT bool FlutterDesktopMessengerSendWithReply(FlutterDesktopMessengerRef messenger,
                                                         const char* channel,
                                                         const uint8_t* message,
                                                         size_t message_size,
                                                         FlutterDesktopBinaryReply reply,
                                                         void* user_data);
// May be called from any thread, under the messenger's lock. Each response
// handle is answered once; it is gone afterwards.
FLUTTER_EXPORT void FlutterDesktopMessengerSendResponse(
    FlutterDesktopMessengerRef messenger,
    const FlutterDesktopMessageResponseHandle* handle,
    const uint8_t* data,
    size_t data_length);
// A null callback removes the channel's handler; messages to a channel with
// no handler get an empty reply.
FLUTTER_EXPORT void FlutterDesktopMessengerSetCallback(FlutterDesktopMessengerRef messenger,
                                                       const char* channel,
                                                       FlutterDesktopMessageCallback callback,
                                                       void* user_data);

#ifdef __cplusplus
}
#endif

#endif  // STANDIN_INCLUDE_FLUTTER_MESSENGER_H_
