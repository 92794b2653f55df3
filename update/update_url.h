// The urls the updater fetches: https, or plain http to this machine (for
// tests) with an explicit port. The build's feed is held to the same rules
// when it is configured (cmake/update_settings.cmake).
#ifndef UPDATE_UPDATE_URL_H_
#define UPDATE_UPDATE_URL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct UpdateUrl {
  bool secure = true;
  std::wstring host;
  uint16_t port = 443;
  // Path and query as sent; "/" when the url has none.
  std::wstring path;
};

// The parts of `url`, or nullopt with `problem` set (lower-case English) when
// it is not https://HOST[:PORT][/PATH], http://127.0.0.1:PORT[/PATH] or
// http://localhost:PORT[/PATH]. Scheme and host are matched in any letter
// case; the path may hold only what needs no percent-encoding (no blanks,
// quotes, backslashes, ';' or '#').
std::optional<UpdateUrl> ParseUpdateUrl(std::string_view url, std::string* problem = nullptr);

#endif  // UPDATE_UPDATE_URL_H_
