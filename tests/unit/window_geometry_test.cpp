// The main window's geometry arithmetic (placement, DPI scaling, minimum
// size), checked against worked values.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/window_geometry.h"

namespace {

TEST(WindowGeometryTest, CentresInTheWorkAreaInLogicalUnits) {
  struct Case {
    UINT dpi;
    RECT work_area;
    LogicalPoint origin;
    RECT window;  // left, top, width, height in pixels
  } cases[] = {
      {96, {0, 0, 1920, 1040}, {550, 180}, {550, 180, 820, 680}},
      {96, {0, 40, 1920, 1080}, {550, 220}, {550, 220, 820, 680}},
      {144, {0, 0, 1920, 1040}, {230, 6}, {345, 9, 1230, 1020}},
      {120, {0, 0, 1366, 728}, {136, 0}, {170, 0, 1025, 850}},
      {96, {0, 0, 800, 560}, {0, 0}, {0, 0, 820, 680}},
      // Smaller than the window but starting further in: overhangs evenly.
      {96, {100, 100, 900, 660}, {90, 40}, {90, 40, 820, 680}},
      // A work area at negative coordinates never gives a negative origin.
      {96, {-1920, 0, 0, 1040}, {0, 180}, {0, 180, 820, 680}},
  };
  for (const Case& c : cases) {
    const LogicalPoint origin = CenteredOrigin(c.work_area, c.dpi, 820, 680);
    EXPECT_EQ(origin.x, c.origin.x) << c.dpi;
    EXPECT_EQ(origin.y, c.origin.y) << c.dpi;
    EXPECT_EQ(ScaleToDpi(origin.x, c.dpi), c.window.left);
    EXPECT_EQ(ScaleToDpi(origin.y, c.dpi), c.window.top);
    EXPECT_EQ(ScaleToDpi(820, c.dpi), c.window.right);
    EXPECT_EQ(ScaleToDpi(680, c.dpi), c.window.bottom);
  }
}

TEST(WindowGeometryTest, ScalingTruncatesTowardZeroAndKeepsTheSign) {
  struct Case {
    int32_t logical;
    UINT dpi;
    int32_t pixels;
  } cases[] = {
      {820, 96, 820},    {820, 120, 1025},  {680, 120, 850},  {820, 144, 1230},
      {680, 144, 1020},  {820, 168, 1435},  {680, 168, 1190}, {333, 144, 499},
      {-100, 144, -150}, {-333, 144, -499}, {1, 120, 1},      {0, 192, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleToDpi(c.logical, c.dpi), c.pixels) << c.logical << " at " << c.dpi;
  }
}

}  // namespace
