// Which links the host hands to the shell.
#ifndef BRIDGE_URL_OPENER_H_
#define BRIDGE_URL_OPENER_H_

#include <string>

// True for a link that starts with "http://" or "https://" (ASCII letters in
// any case) followed by at least one more byte.
bool IsHttpUrl(const std::string& link);

#endif  // BRIDGE_URL_OPENER_H_
