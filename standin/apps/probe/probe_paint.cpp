/*
 * Paints the probe's frame: the whole area in the border colour, then an inset field in the
 * background colour that leaves a kBorderWidth-pixel rim, with two centred lines of text.
 */
#include "probe_paint.h"

namespace probe {

namespace {

constexpr COLORREF kBackground = RGB(0x2d, 0x1f, 0x44);
constexpr COLORREF kBorder = RGB(0xf2, 0xa9, 0x3b);
constexpr COLORREF kText = RGB(0xff, 0xff, 0xff);
constexpr int kBorderWidth = 4;

void FillWithColor(HDC dc, const RECT& rect, COLORREF color) {
  ::SetDCBrushColor(dc, color);
  ::FillRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

}  // namespace

void PaintProbeFrame(HDC dc, int width, int height, bool connected) {
  if (width <= 0 || height <= 0) {
    return;
  }
  // Font, background mode and text colour change below; RestoreDC with this level gives the caller
  // its DC back as it was.
  const int saved = ::SaveDC(dc);
  FillWithColor(dc, RECT{0, 0, width, height}, kBorder);
  FillWithColor(dc, RECT{kBorderWidth, kBorderWidth, width - kBorderWidth, height - kBorderWidth},
                kBackground);

  ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, kText);
  // Bottom-aligned above the middle and top-aligned below it, the two lines meet at height / 2 (50
  // for a height of 100).
  RECT upper{0, 0, width, height / 2};
  ::DrawTextW(dc, L"probe", -1, &upper, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
  RECT lower{0, height / 2, width, height};
  ::DrawTextW(dc, connected ? L"driver connected" : L"quiet", -1, &lower,
              DT_CENTER | DT_TOP | DT_SINGLELINE);
  ::RestoreDC(dc, saved);
}

}  // namespace probe
