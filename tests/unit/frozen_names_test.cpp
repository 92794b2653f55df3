// The names and numbers that second starts of older builds, the installer and
// the user's registry rely on. A change here is a change of protocol: these
// cases fail until it is made on purpose, under new names.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/frozen_names.h"

namespace {

TEST(FrozenNamesTest, StayWhatPeersAndOlderBuildsKnow) {
  const std::pair<std::wstring, std::wstring> names[] = {
      {kInstanceMutexPrefix, L"Local\\ZODEzedev-"},
      {kActivateMessageName, L"ZODEzedev.Activate"},
      {kTaskbarCreatedMessageName, L"TaskbarCreated"},
      {kHandOverWindowClass, L"ZODEzedev.HandOver"},
      {kHandOverWindowNamePrefix, L"ZODEzedev.HandOver-"},
      {kRunValueName, L"Kestrane VPN"},
  };
  for (const auto& [name, frozen] : names) {
    EXPECT_EQ(name, frozen);
  }
  EXPECT_EQ(kHandOverTag, 0x7a6f646568616e64u);
  EXPECT_EQ(kHandOverVersion, 1u);
}

}  // namespace
