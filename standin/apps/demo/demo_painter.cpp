#include "demo_painter.h"

#include <algorithm>
#include <cmath>

#include "gdi_objects.h"

namespace demo {

namespace {

constexpr COLORREF kBackgroundTop = RGB(0x17, 0x1d, 0x2e);
constexpr COLORREF kBackgroundBottom = RGB(0x0a, 0x0d, 0x16);
constexpr COLORREF kTitle = RGB(0xe9, 0xed, 0xf5);
constexpr COLORREF kOuterHalo = RGB(0x1a, 0x23, 0x38);
constexpr COLORREF kInnerHalo = RGB(0x21, 0x2d, 0x4a);
constexpr COLORREF kButton = RGB(0x2f, 0x6f, 0xed);
constexpr COLORREF kButtonRim = RGB(0x6a, 0x98, 0xf7);
constexpr COLORREF kButtonText = RGB(0xff, 0xff, 0xff);
constexpr COLORREF kStatusText = RGB(0x9a, 0xa3, 0xb5);
constexpr COLORREF kStatusDot = RGB(0xe5, 0x48, 0x4d);

constexpr double kPi = 3.14159265358979323846;

struct Circle {
  int x;
  int y;
  int radius;
};

UniqueFont MakeFont(int pixel_height, int weight) {
  return UniqueFont(::CreateFontW(-std::max(pixel_height, 1), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                  ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Segoe UI"));
}

UniquePen MakePen(int width, COLORREF color) {
  return UniquePen(::CreatePen(PS_SOLID, std::max(width, 1), color));
}

COLOR16 Channel(BYTE value) {
  return static_cast<COLOR16>(value << 8);
}

void PaintBackground(HDC dc, int width, int height) {
  TRIVERTEX corners[2] = {
      {0, 0, Channel(GetRValue(kBackgroundTop)), Channel(GetGValue(kBackgroundTop)),
       Channel(GetBValue(kBackgroundTop)), 0},
      {width, height, Channel(GetRValue(kBackgroundBottom)), Channel(GetGValue(kBackgroundBottom)),
       Channel(GetBValue(kBackgroundBottom)), 0},
  };
  GRADIENT_RECT rect{0, 1};
  if (!::GradientFill(dc, corners, 2, &rect, 1, GRADIENT_FILL_RECT_V)) {
    ::SetDCBrushColor(dc, kBackgroundBottom);
    const RECT all{0, 0, width, height};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
  }
}

// Fills the circle with the DC brush colour, outlined by the selected pen.
void PaintDisc(HDC dc, const Circle& c, COLORREF fill) {
  ::SetDCBrushColor(dc, fill);
  ::Ellipse(dc, c.x - c.radius, c.y - c.radius, c.x + c.radius + 1, c.y + c.radius + 1);
}

void PaintCentredText(HDC dc, const wchar_t* text, int centre_x, int centre_y, int extent) {
  RECT box{centre_x - extent, centre_y - extent, centre_x + extent, centre_y + extent};
  ::DrawTextW(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The power symbol: a ring open at the top crossed by a vertical stroke.
void PaintPowerGlyph(HDC dc, const Circle& c) {
  const double gap = 35.0 * kPi / 180.0;
  const int dx = static_cast<int>(std::lround(c.radius * std::sin(gap)));
  const int dy = static_cast<int>(std::lround(c.radius * std::cos(gap)));
  // Counter-clockwise from the upper left round to the upper right.
  ::Arc(dc, c.x - c.radius, c.y - c.radius, c.x + c.radius, c.y + c.radius, c.x - dx, c.y - dy,
        c.x + dx, c.y - dy);
  ::MoveToEx(dc, c.x, c.y - c.radius - c.radius / 4, nullptr);
  ::LineTo(dc, c.x, c.y - c.radius / 5);
}

}  // namespace

void PaintMainScreen(HDC dc, int width, int height) {
  if (width <= 0 || height <= 0) {
    return;
  }
  const int scale = std::min(width, height);
  const int centre_x = width / 2;
  const Circle button{centre_x, height * 52 / 100, scale * 19 / 100};
  const Circle glyph{centre_x, button.y - button.radius * 22 / 100, button.radius * 24 / 100};

  const UniqueFont title_font = MakeFont(scale * 9 / 100, FW_SEMIBOLD);
  const UniqueFont button_font = MakeFont(button.radius * 26 / 100, FW_BOLD);
  const UniqueFont status_font = MakeFont(scale * 4 / 100, FW_NORMAL);
  const UniquePen rim_pen = MakePen(scale / 160, kButtonRim);
  const UniquePen glyph_pen = MakePen(button.radius / 14, kButtonText);
  const ScopedDcState dc_state(dc);

  PaintBackground(dc, width, height);
  ::SetBkMode(dc, TRANSPARENT);

  ::SelectObject(dc, ::GetStockObject(NULL_PEN));
  ::SelectObject(dc, ::GetStockObject(DC_BRUSH));
  PaintDisc(dc, Circle{button.x, button.y, button.radius * 135 / 100}, kOuterHalo);
  PaintDisc(dc, Circle{button.x, button.y, button.radius * 116 / 100}, kInnerHalo);
  ::SelectObject(dc, rim_pen.get());
  PaintDisc(dc, button, kButton);

  ::SelectObject(dc, glyph_pen.get());
  PaintPowerGlyph(dc, glyph);

  ::SetTextColor(dc, kButtonText);
  ::SelectObject(dc, button_font.get());
  PaintCentredText(dc, L"Connect", centre_x, button.y + button.radius * 38 / 100, button.radius);

  ::SetTextColor(dc, kTitle);
  ::SelectObject(dc, title_font.get());
  PaintCentredText(dc, L"Tovarin", centre_x, height * 14 / 100, width / 2);

  // The status line: a red dot, then "Disconnected", centred as one.
  static constexpr wchar_t kStatus[] = L"Disconnected";
  constexpr int kStatusLength = static_cast<int>(ARRAYSIZE(kStatus) - 1);
  ::SelectObject(dc, status_font.get());
  SIZE text{};
  ::GetTextExtentPoint32W(dc, kStatus, kStatusLength, &text);
  const int dot_radius = std::max(scale / 90, 2);
  const int gap = dot_radius * 2;
  const int line_width = dot_radius * 2 + gap + text.cx;
  const int line_left = centre_x - line_width / 2;
  const int line_y = button.y + button.radius * 135 / 100 + scale * 7 / 100;
  ::SelectObject(dc, ::GetStockObject(NULL_PEN));
  PaintDisc(dc, Circle{line_left + dot_radius, line_y, dot_radius}, kStatusDot);
  ::SetTextColor(dc, kStatusText);
  ::SetTextAlign(dc, TA_LEFT | TA_TOP);
  ::TextOutW(dc, line_left + dot_radius * 2 + gap, line_y - text.cy / 2, kStatus, kStatusLength);
}

}  // namespace demo
