/*
 * Splits an update url into scheme, host, port and path, refusing anything outside the accepted
 * forms. The scheme decides the default port and whether the host must be loopback. The authority,
 * up to the first '/', gives the host and an optional port. Each path character is checked on its
 * own before host and path are widened.
 */
#include "update/update_url.h"

#include <cstring>

#include "common/ascii.h"

namespace {

bool StartsWithFolded(std::string_view text, std::string_view lower_prefix) {
  // Only the text side is folded, so `lower_prefix` must already be lower case.
  if (text.size() < lower_prefix.size()) {
    return false;
  }
  for (size_t i = 0; i < lower_prefix.size(); ++i) {
    if (FoldAsciiCase(text[i]) != lower_prefix[i]) {
      return false;
    }
  }
  return true;
}

bool EqualsFolded(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && StartsWithFolded(text, lower);
}

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Labels of letters, digits and '-' joined by single dots.
bool IsHostName(std::string_view host) {
  if (host.empty() || host.front() == '.' || host.back() == '.') {
    return false;
  }
  // Starting as if after a dot makes any '..' fail the same test: "a..b" is refused at its second
  // dot.
  char previous = '.';
  for (const char c : host) {
    if (c == '.' ? previous == '.' : !IsHostChar(c)) {
      return false;
    }
    previous = c;
  }
  return true;
}

bool IsPathChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr("-._~!$&'()*+,=:@/%?", c) != nullptr);
}

std::optional<uint16_t> ParsePort(std::string_view digits) {
  // At most five digits keeps `port` far below uint32_t overflow. "65536" still passes here and is
  // refused below, while "08080" is read as 8080.
  if (digits.empty() || digits.size() > 5) {
    return std::nullopt;
  }
  uint32_t port = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    port = port * 10 + static_cast<uint32_t>(c - '0');
  }
  if (port == 0 || port > 65535) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(port);
}

std::optional<UpdateUrl> Refuse(std::string* problem, const char* why) {
  if (problem != nullptr) {
    *problem = why;
  }
  return std::nullopt;
}

}  // namespace

std::optional<UpdateUrl> ParseUpdateUrl(std::string_view url, std::string* problem) {
  UpdateUrl parsed;
  std::string_view rest;
  if (StartsWithFolded(url, "https://")) {
    rest = url.substr(8);
  } else if (StartsWithFolded(url, "http://")) {
    parsed.secure = false;
    parsed.port = 80;
    rest = url.substr(7);
  } else {
    return Refuse(problem, "not an https url with a host name");
  }
  const size_t path_start = rest.find('/');
  // With no '/', npos takes the whole rest as the authority and the path stays empty. A '?'
  // straight after the host stays in the authority and fails the host checks.
  std::string_view authority = rest.substr(0, path_start);
  const std::string_view path =
      path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
  std::string_view host = authority;
  const size_t colon = authority.find(':');
  bool has_port = false;
  if (colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    has_port = true;
  }
  if (!parsed.secure) {
    const bool loopback = EqualsFolded(host, "127.0.0.1") || EqualsFolded(host, "localhost");
    if (!loopback || !has_port) {
      return Refuse(problem, "plain http is allowed only to 127.0.0.1 or localhost with a port");
    }
  } else if (!IsHostName(host)) {
    return Refuse(problem, "not an https url with a host name");
  }
  if (has_port) {
    const std::optional<uint16_t> port = ParsePort(authority.substr(colon + 1));
    if (!port) {
      return Refuse(problem, "the port is not 1 to 65535");
    }
    parsed.port = *port;
  }
  for (const char c : path) {
    if (!IsPathChar(c)) {
      return Refuse(problem, "the path holds a character that must be percent-encoded");
    }
  }
  // Every character is ASCII by now: widening is the conversion.
  parsed.host.assign(host.begin(), host.end());
  parsed.path = path.empty() ? L"/" : std::wstring(path.begin(), path.end());
  return parsed;
}
