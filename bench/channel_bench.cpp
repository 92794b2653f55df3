// In-process costs of the channel: the codec on a large byte list, whole
// method calls through channel, dispatcher and reply, "show" against the two
// window calls it makes, and "setTray" and the popup menu against the size of
// the menu tree. Prints one "name value unit" line per figure for the bench
// runner.
#include <flutter/binary_messenger.h>
#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/standard_message_codec.h>
#include <flutter/standard_method_codec.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/method_arguments.h"
#include "bridge/tray_arguments.h"
#include "common/modal_loops.h"
#include "common/unique_handle.h"
#include "runner/desktop_parts.h"
#include "tray/tray_icon.h"
#include "tray/tray_menu.h"

namespace {

// Hands the bridge's channel a message as the engine would, synchronously.
class InProcessMessenger : public flutter::BinaryMessenger {
 public:
  void Send(const std::string&, const uint8_t*, size_t, flutter::BinaryReply) const override {}
  void SetMessageHandler(const std::string& channel,
                         flutter::BinaryMessageHandler handler) override {
    handlers_[channel] = std::move(handler);
  }
  size_t Deliver(const std::string& channel, const std::vector<uint8_t>& message) {
    size_t reply_size = 0;
    handlers_[channel](message.data(), message.size(),
                       [&reply_size](const uint8_t*, size_t size) { reply_size = size; });
    return reply_size;
  }

 private:
  std::map<std::string, flutter::BinaryMessageHandler> handlers_;
};

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> samples) {
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
}

// Median seconds per run of `body` over `rounds` rounds of `repeat` runs,
// after one run that is not counted: the first run of a size grows the heap,
// which later runs (and a running host) reuse.
double MedianSeconds(int rounds, int repeat, const std::function<void()>& body) {
  body();
  std::vector<double> samples;
  for (int round = 0; round < rounds; ++round) {
    const double start = Now();
    for (int i = 0; i < repeat; ++i) {
      body();
    }
    samples.push_back((Now() - start) / repeat);
  }
  return Median(std::move(samples));
}

std::vector<uint8_t> EncodeCall(const std::string& method,
                                std::unique_ptr<flutter::EncodableValue> arguments) {
  flutter::MethodCall<flutter::EncodableValue> call(method, std::move(arguments));
  return *flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(call);
}

flutter::EncodableMap Entry(int32_t id, const std::string& label) {
  return flutter::EncodableMap{
      {flutter::EncodableValue("id"), flutter::EncodableValue(id)},
      {flutter::EncodableValue("label"), flutter::EncodableValue(label)},
  };
}

// A menu tree of `count` entries (a multiple of 10): groups of one submenu
// entry with nine children, one of them a separator, some greyed or checked.
flutter::EncodableList MenuTree(int count) {
  flutter::EncodableList groups;
  for (int group = 0; group < count / 10; ++group) {
    flutter::EncodableList children;
    for (int child = 0; child < 9; ++child) {
      const int32_t id = group * 10 + child + 1;
      flutter::EncodableMap item = Entry(id, "Server " + std::to_string(id));
      if (child == 4) {
        item = flutter::EncodableMap{
            {flutter::EncodableValue("separator"), flutter::EncodableValue(true)}};
      }
      item[flutter::EncodableValue("enabled")] = flutter::EncodableValue(child % 7 != 6);
      item[flutter::EncodableValue("checked")] = flutter::EncodableValue(child == 2);
      children.emplace_back(std::move(item));
    }
    flutter::EncodableMap submenu = Entry(group * 10, "Region " + std::to_string(group));
    submenu[flutter::EncodableValue("children")] = flutter::EncodableValue(std::move(children));
    groups.emplace_back(std::move(submenu));
  }
  return groups;
}

// "setTray" without "icon": the bridge then makes no notification-area call,
// so only the channel, the dispatcher and the menu model are measured.
flutter::EncodableValue SetTrayArguments(flutter::EncodableList items) {
  return flutter::EncodableValue(flutter::EncodableMap{
      {flutter::EncodableValue("tooltip"), flutter::EncodableValue("Tovarin: connected")},
      {flutter::EncodableValue("items"), flutter::EncodableValue(std::move(items))},
  });
}

}  // namespace

int main() {
  // The codec against a plain copy of the same megabyte.
  const std::vector<uint8_t> payload(1 << 20, 0x5a);
  std::vector<uint8_t> copy(payload.size());
  const double memcpy_seconds = MedianSeconds(15, 20, [&] {
    std::memcpy(copy.data(), payload.data(), payload.size());
    // Keeps the copy from being optimised away.
    copy[copy[0] & 0xff] ^= 1;
  });
  const auto& message_codec = flutter::StandardMessageCodec::GetInstance();
  const flutter::EncodableValue byte_list(payload);
  const double codec_seconds = MedianSeconds(15, 20, [&] {
    auto encoded = message_codec.EncodeMessage(byte_list);
    auto decoded = message_codec.DecodeMessage(encoded->data(), encoded->size());
    if (!decoded) {
      std::abort();
    }
  });
  // Encoding and decoding each produce a new megabyte; a fresh allocation of
  // that size is a baseline of its own (under Wine it dominates).
  const double fresh_copy_seconds = MedianSeconds(15, 20, [&] {
    std::vector<uint8_t> fresh(payload.begin(), payload.end());
    if (fresh[fresh.size() / 2] != 0x5a) {
      std::abort();
    }
  });
  std::printf("codec_1mib_encode_decode %.1f us\n", codec_seconds * 1e6);
  std::printf("memcpy_1mib %.1f us\n", memcpy_seconds * 1e6);
  std::printf("fresh_copy_1mib %.1f us\n", fresh_copy_seconds * 1e6);
  std::printf("codec_vs_memcpy %.3f x\n", memcpy_seconds / codec_seconds);
  std::printf("codec_vs_two_fresh_copies %.3f x\n", 2 * fresh_copy_seconds / codec_seconds);

  WNDCLASSW window_class{};
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"CHANNEL_BENCH";
  RegisterClassW(&window_class);
  UniqueHwnd window(CreateWindowExW(0, L"CHANNEL_BENCH", L"bench", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                    300, nullptr, nullptr, window_class.hInstance, nullptr));
  InProcessMessenger messenger;
  ModalLoops modal_loops;
  DesktopParts parts(window.get(), &messenger, 0, modal_loops, std::nullopt, {});

  // "show" against the least it needs: the same two window calls, made
  // directly on the same window. The two alternate call by call and each call
  // is timed alone, so that a burst of other load on the machine falls on
  // both alike and the medians step over it.
  const std::vector<uint8_t> show = EncodeCall("show", nullptr);
  std::vector<double> show_samples;
  std::vector<double> pair_samples;
  std::vector<double> iconic_samples;
  for (int i = 0; i < 3001; ++i) {
    const double start = Now();
    if (messenger.Deliver("app/desktop", show) == 0) {
      std::abort();
    }
    const double between = Now();
    (void)::ShowWindow(window.get(), SW_SHOW);
    (void)::SetForegroundWindow(window.get());
    const double paired = Now();
    // "show" also asks whether the window is minimised, to restore it.
    if (::IsIconic(window.get())) {
      std::abort();
    }
    const double end = Now();
    if (i > 0) {
      show_samples.push_back(between - start);
      pair_samples.push_back(paired - between);
      iconic_samples.push_back(end - paired);
    }
  }
  const double show_seconds = Median(show_samples);
  const double pair_seconds = Median(pair_samples);
  std::printf("show_call %.2f us\n", show_seconds * 1e6);
  std::printf("show_window_pair %.2f us\n", pair_seconds * 1e6);
  std::printf("is_iconic %.2f us\n", Median(iconic_samples) * 1e6);

  // The same round trip for a name the dispatcher does not know: channel,
  // codec and dispatch without any window call.
  const std::vector<uint8_t> unknown = EncodeCall("noSuchMethod", nullptr);
  const double unknown_seconds = MedianSeconds(15, 200, [&] {
    if (messenger.Deliver("app/desktop", unknown) != 0) {
      std::abort();
    }
  });
  std::printf("not_implemented_call %.2f us\n", unknown_seconds * 1e6);

  // Cost against the size of the menu tree: "setTray" through the channel
  // (decode, dispatch, parse, store, reply); reading the settings and the
  // tray's taking them, without the channel; the menu's reader alone; and
  // building and destroying the popup menu from the read tree.
  TrayIcon& tray = parts.tray();
  for (const int count : {10, 100, 1000, 10000}) {
    const int repeat = std::max(1, 4000 / count);
    const flutter::EncodableValue settings = SetTrayArguments(MenuTree(count));
    const auto& map = std::get<flutter::EncodableMap>(settings);
    const auto& tree = std::get<flutter::EncodableList>(map.at(flutter::EncodableValue("items")));
    const std::vector<uint8_t> set_tray =
        EncodeCall("setTray", std::make_unique<flutter::EncodableValue>(settings));
    const double channel_seconds = MedianSeconds(15, repeat, [&] {
      if (messenger.Deliver("app/desktop", set_tray) == 0) {
        std::abort();
      }
    });
    const double set_tray_seconds =
        MedianSeconds(15, repeat, [&] { tray.Apply(ReadTraySettings(map)); });
    const double parse_seconds = MedianSeconds(15, repeat, [&] {
      if (ReadMenuItems(tree).size() > static_cast<size_t>(count)) {
        std::abort();
      }
    });
    const std::vector<TrayMenuItem> items = ReadMenuItems(tree);
    const double build_seconds = MedianSeconds(15, repeat, [&] {
      const UniqueHMenu menu = BuildPopupMenu(items);
      if (!menu) {
        std::abort();
      }
    });
    std::printf("set_tray_channel_%d %.3f us\n", count, channel_seconds * 1e6);
    std::printf("set_tray_%d %.3f us\n", count, set_tray_seconds * 1e6);
    std::printf("parse_menu_%d %.3f us\n", count, parse_seconds * 1e6);
    std::printf("build_menu_%d %.3f us\n", count, build_seconds * 1e6);
  }
  return 0;
}
