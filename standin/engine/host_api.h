// The function table the engine hands to the application's entry point.
#ifndef STANDIN_ENGINE_HOST_API_H_
#define STANDIN_ENGINE_HOST_API_H_

#include "standin_app.h"

namespace standin {

StandinHostApi MakeHostApi(StandinEngine* engine);

}  // namespace standin

#endif  // STANDIN_ENGINE_HOST_API_H_
