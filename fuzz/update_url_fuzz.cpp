// The urls the updater fetches, from the feed's manifest: an accepted url is
// https to a host name, or plain http to this machine with an explicit port;
// its host and path are exactly the url's own characters, the path needs no
// percent-encoding, and a refusal always says why.
#include <string>
#include <string_view>

#include "promise.h"
#include "update/update_url.h"

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (const wchar_t c : text) {
    PROMISE(c > 0x20 && c < 0x7f);
    narrow += static_cast<char>(c);
  }
  return narrow;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const std::optional<UpdateUrl> parsed = ParseUpdateUrl(url, &problem);
  PROMISE(ParseUpdateUrl(url).has_value() == parsed.has_value());
  if (!parsed) {
    PROMISE(!problem.empty());
    return 0;
  }
  const std::string host = Narrow(parsed->host);
  const std::string path = Narrow(parsed->path);
  PROMISE(!host.empty() && !path.empty() && path[0] == '/');
  PROMISE(parsed->port != 0);
  for (const char c : path) {
    PROMISE(std::string_view(" \"\\;#<>").find(c) == std::string_view::npos);
  }
  const std::string lower = Lower(url);
  const std::string scheme = parsed->secure ? "https://" : "http://";
  PROMISE(lower.compare(0, scheme.size(), scheme) == 0);
  const std::string_view rest = url.substr(scheme.size());
  // The url is scheme, host, an optional port and the path, nothing else.
  PROMISE(rest.substr(0, host.size()) == host);
  const std::string_view after_host = rest.substr(host.size());
  const bool has_port = !after_host.empty() && after_host[0] == ':';
  const std::string_view url_path = after_host.substr(
      after_host.find('/') == std::string_view::npos ? after_host.size() : after_host.find('/'));
  PROMISE(url_path.empty() ? path == "/" : url_path == path);
  if (has_port) {
    const std::string_view digits = after_host.substr(1, after_host.size() - 1 - url_path.size());
    PROMISE(std::to_string(parsed->port) ==
            std::string(digits).erase(0, digits.find_first_not_of('0')));
  } else {
    PROMISE(after_host.size() == url_path.size());
    PROMISE(parsed->port == (parsed->secure ? 443 : 80));
  }
  if (!parsed->secure) {
    PROMISE(has_port);
    PROMISE(Lower(host) == "127.0.0.1" || Lower(host) == "localhost");
  } else {
    PROMISE(host.find_first_not_of(
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") ==
            std::string::npos);
    PROMISE(host.front() != '.' && host.back() != '.' && host.find("..") == std::string::npos);
  }
  return 0;
}
