// The window messages a test makes the engine's top-level window handling
// consume (STANDIN_CONSUMED_MESSAGES_VARIABLE in standin_engine.h).
#ifndef STANDIN_ENGINE_CONSUMED_MESSAGES_H_
#define STANDIN_ENGINE_CONSUMED_MESSAGES_H_

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace standin {

// "16, 0x24" gives {16, 36}; empty text gives none. Null when an entry is
// not a decimal or 0x-hexadecimal number of at most 32 bits.
std::optional<std::vector<UINT>> ParseMessageList(const std::string& text);

}  // namespace standin

#endif  // STANDIN_ENGINE_CONSUMED_MESSAGES_H_
