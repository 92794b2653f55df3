// The count of the host's modal loops: nested scopes, the owner told of the
// first start and the last end only, and every loop ended innermost first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/modal_loops.h"

namespace {

TEST(ModalLoopsTest, NestedLoopsAreCountedAndTheOwnerHearsOnlyOfTheOutermost) {
  std::vector<bool> heard;
  ModalLoops loops([&heard](bool running) { heard.push_back(running); });
  EXPECT_FALSE(loops.running());

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    {
      const ModalLoops::Scope menu = loops.Enter(nullptr);
      EXPECT_EQ(loops.depth(), 1u);
      {
        const ModalLoops::Scope dialog = loops.Enter(nullptr);
        EXPECT_EQ(loops.depth(), 2u);
      }
      EXPECT_EQ(loops.depth(), 1u);
      EXPECT_TRUE(loops.running());
    }
    EXPECT_EQ(loops.depth(), 0u);
    EXPECT_FALSE(loops.running());
  }
  EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false}));
}

TEST(ModalLoopsTest, EndAllEndsEveryRunningLoopInnermostFirst) {
  ModalLoops loops;
  std::vector<std::string> ended;
  loops.EndAll();
  EXPECT_TRUE(ended.empty());

  const ModalLoops::Scope outer = loops.Enter([&ended] { ended.push_back("menu"); });
  {
    const ModalLoops::Scope inner = loops.Enter([&ended] { ended.push_back("dialog"); });
    loops.EndAll();
    EXPECT_EQ(ended, (std::vector<std::string>{"dialog", "menu"}));
  }
  ended.clear();
  loops.EndAll();
  EXPECT_EQ(ended, (std::vector<std::string>{"menu"}));
}

}  // namespace
