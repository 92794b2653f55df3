// Both ends of the activation protocol: which registered message counts, and
// which instance an activation is for.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "common/activation.h"

namespace {

// An id inside the range that registration hands out; no case depends on its exact value, only on
// its being nonzero.
constexpr UINT kSomeRegistered = 0xC123;

struct RegisteredCase {
  const char* name;
  UINT message;
  UINT registered;
  bool matches;
};

// WM_NULL and a failed registration are both 0, yet that case expects false: equal values alone do
// not make a match when the registration failed.
TEST(ActivationTest, AFailedRegistrationMatchesNoMessage) {
  const RegisteredCase cases[] = {
      {"the registered message", kSomeRegistered, kSomeRegistered, true},
      {"another message", kSomeRegistered + 1, kSomeRegistered, false},
      {"WM_NULL against a registered id", WM_NULL, kSomeRegistered, false},
      {"WM_NULL against a failed registration", WM_NULL, 0, false},
      {"a message against a failed registration", kSomeRegistered, 0, false},
  };
  for (const RegisteredCase& c : cases) {
    // Names the failing case in the test output, since every case shares one EXPECT line.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsRegisteredMessage(c.message, c.registered), c.matches);
  }
}

struct InstanceCase {
  const char* name;
  WPARAM wparam;
  uint64_t instance_id;
  bool for_instance;
};

TEST(ActivationTest, OnlyTheWholeInstanceIdMatches) {
  constexpr uint64_t kId = 69346085;
  // The same-low-32-bits case sets bit 32 on kId (69346085 + 4294967296 = 4364313381), and the
  // sign-extended case gives an all-ones WPARAM; both expect false, so the upper bits of wparam
  // take part in the comparison.
  const InstanceCase cases[] = {
      {"own id", static_cast<WPARAM>(kId), kId, true},
      {"the largest id", WPARAM{0x7fffffff}, 0x7fffffff, true},
      {"another id", static_cast<WPARAM>(kId + 1), kId, false},
      {"same low 32 bits", static_cast<WPARAM>(kId | (uint64_t{1} << 32)), kId, false},
      {"sign-extended", static_cast<WPARAM>(int64_t{-1}), 0xffffffff, false},
      {"zero for another id", 0, kId, false},
  };
  for (const InstanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsActivationFor(c.wparam, c.instance_id), c.for_instance);
  }
}

TEST(ActivationTest, BothEndsRegisterTheSameSharedMessage) {
  const UINT activation = RegisterActivationMessage();
  // Registered ids live in 0xC000..0xFFFF and are the same for every process
  // that registers the same name.
  EXPECT_GE(activation, 0xC000u);
  EXPECT_LE(activation, 0xFFFFu);
  // A direct registration of the name must give the same id, so this checks the exact name
  // RegisterActivationMessage uses.
  EXPECT_EQ(activation, ::RegisterWindowMessageW(L"ZODEzedev.Activate"));
  EXPECT_TRUE(IsRegisteredMessage(activation, RegisterActivationMessage()));
}

}  // namespace
