/*
 * Draws the demo's page with GDI into a device context of any size, deriving every measure from
 * the smaller side. PaintPage paints a gradient background, then splits the width at 40% into a
 * connection column (title, round button with power glyph, status line, hint) and a log column of
 * stacked cards for events, replies and settings. Fonts and pens are made on each paint and held
 * in their wrappers. Each part does its drawing under a ScopedDcState on the DC it changes.
 */
#include "demo_painter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "demo_system.h"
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
constexpr COLORREF kConnectedButton = RGB(0x1f, 0x9d, 0x6b);
constexpr COLORREF kConnectedRim = RGB(0x5c, 0xd1, 0xa0);
constexpr COLORREF kButtonText = RGB(0xff, 0xff, 0xff);
constexpr COLORREF kStatusText = RGB(0x9a, 0xa3, 0xb5);
constexpr COLORREF kDisconnectedDot = RGB(0xe5, 0x48, 0x4d);
constexpr COLORREF kConnectedDot = RGB(0x3c, 0xd0, 0x8c);
constexpr COLORREF kCard = RGB(0x1c, 0x24, 0x38);
constexpr COLORREF kCardHeading = RGB(0x8f, 0xb4, 0xff);
constexpr COLORREF kCardText = RGB(0xd6, 0xdc, 0xe8);
constexpr COLORREF kCardEmpty = RGB(0x6b, 0x74, 0x88);

constexpr double kPi = 3.14159265358979323846;

struct Circle {
  int x;
  int y;
  int radius;
};

// A negative height asks GDI for that character height in pixels rather than cell height; the
// clamp keeps tiny windows from asking for zero.
UniqueFont MakeFont(int pixel_height, int weight) {
  return UniqueFont(::CreateFontW(-std::max(pixel_height, 1), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                  ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Segoe UI"));
}

// Width is clamped to 1 so scaled pens never vanish on small windows.
UniquePen MakePen(int width, COLORREF color) {
  return UniquePen(::CreatePen(PS_SOLID, std::max(width, 1), color));
}

// TRIVERTEX channels are 16-bit, so the byte moves to the high half: 0x17 becomes 0x1700.
COLOR16 Channel(BYTE value) {
  return static_cast<COLOR16>(value << 8);
}

// Vertical gradient from the top colour to the bottom one; if GradientFill fails, the whole area
// is filled plainly with the bottom colour through the DC brush.
void PaintBackground(HDC dc, int width, int height) {
  TRIVERTEX corners[2] = {
      {0, 0, Channel(GetRValue(kBackgroundTop)), Channel(GetGValue(kBackgroundTop)),
       Channel(GetBValue(kBackgroundTop)), 0},
      {width, height, Channel(GetRValue(kBackgroundBottom)), Channel(GetGValue(kBackgroundBottom)),
       Channel(GetBValue(kBackgroundBottom)), 0},
  };
  // One rectangle from vertex 0 (upper left) to vertex 1 (lower right).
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

// The box is taken by value, so callers can pass temporaries to DrawTextW.
void PaintText(HDC dc, const std::wstring& text, RECT box, UINT format) {
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
              format | DT_SINGLELINE | DT_NOPREFIX);
}

// The power symbol: a ring open at the top crossed by a vertical stroke.
void PaintPowerGlyph(HDC dc, const Circle& c) {
  // The ring is open 35 degrees either side of the top: for radius 20, dx = round(11.47) = 11 and
  // dy = round(16.38) = 16, so the arc ends at (x−11, y−16) and (x+11, y−16). The stroke then runs
  // from 25 above the centre (radius plus a quarter) down to 4 above it.
  const double gap = 35.0 * kPi / 180.0;
  const int dx = static_cast<int>(std::lround(c.radius * std::sin(gap)));
  const int dy = static_cast<int>(std::lround(c.radius * std::cos(gap)));
  // Counter-clockwise from the upper left round to the upper right.
  ::Arc(dc, c.x - c.radius, c.y - c.radius, c.x + c.radius, c.y + c.radius, c.x - dx, c.y - dy,
        c.x + dx, c.y - dy);
  ::MoveToEx(dc, c.x, c.y - c.radius - c.radius / 4, nullptr);
  ::LineTo(dc, c.x, c.y - c.radius / 5);
}

// Line pitch of the font selected at the time; 16 pixels if the metrics cannot be read.
int LineHeight(HDC dc) {
  TEXTMETRICW metrics{};
  if (!::GetTextMetricsW(dc, &metrics)) {
    return 16;
  }
  return metrics.tmHeight + metrics.tmExternalLeading;
}

// The left column: name, button, state.
void PaintConnection(HDC dc, const RECT& column, int scale, const DemoState& state) {
  // Example with scale 600 and a 500-pixel-high column: the button centre sits 240 below the top
  // with radius 90.
  const int centre_x = (column.left + column.right) / 2;
  const int height = column.bottom - column.top;
  const Circle button{centre_x, column.top + height * 48 / 100, scale * 15 / 100};
  // For radius 90 the glyph is centred 19 above the button centre with radius 21, so it sits in
  // the upper part and leaves room for the label.
  const Circle glyph{centre_x, button.y - button.radius * 22 / 100, button.radius * 24 / 100};

  // With scale 600: title 54 px, button label 21 px, status 24 px; the rim pen is 3 wide and the
  // glyph pen 6.
  const UniqueFont title_font = MakeFont(scale * 9 / 100, FW_SEMIBOLD);
  const UniqueFont button_font = MakeFont(button.radius * 24 / 100, FW_BOLD);
  const UniqueFont status_font = MakeFont(scale * 4 / 100, FW_NORMAL);
  const UniquePen rim_pen = MakePen(scale / 160, state.connected ? kConnectedRim : kButtonRim);
  const UniquePen glyph_pen = MakePen(button.radius / 14, kButtonText);
  const ScopedDcState dc_state(dc);

  ::SelectObject(dc, ::GetStockObject(NULL_PEN));
  ::SelectObject(dc, ::GetStockObject(DC_BRUSH));
  // Halos are drawn first and with the null pen, larger before smaller, so only the button itself
  // gets the rim.
  PaintDisc(dc, Circle{button.x, button.y, button.radius * 135 / 100}, kOuterHalo);
  PaintDisc(dc, Circle{button.x, button.y, button.radius * 116 / 100}, kInnerHalo);
  ::SelectObject(dc, rim_pen.get());
  PaintDisc(dc, button, state.connected ? kConnectedButton : kButton);
  ::SelectObject(dc, glyph_pen.get());
  PaintPowerGlyph(dc, glyph);

  ::SetTextColor(dc, kButtonText);
  ::SelectObject(dc, button_font.get());
  // The label is centred 38% of the radius below the button centre, under the glyph, in a box one
  // radius around that point.
  const int label_y = button.y + button.radius * 38 / 100;
  PaintText(dc, state.connected ? L"Disconnect" : L"Connect",
            RECT{button.x - button.radius, label_y - button.radius, button.x + button.radius,
                 label_y + button.radius},
            DT_CENTER | DT_VCENTER);

  ::SetTextColor(dc, kTitle);
  ::SelectObject(dc, title_font.get());
  // The title is centred in the top 22% of the column.
  PaintText(dc, L"Tovarin",
            RECT{column.left, column.top, column.right, column.top + height * 22 / 100},
            DT_CENTER | DT_VCENTER);

  // The status line: a coloured dot, then the state, centred as one.
  const std::wstring status =
      state.connected ? L"Connected to " + ToWide(kServers[state.server]) : L"Disconnected";
  ::SelectObject(dc, status_font.get());
  // Measured so the dot, gap and text can be centred together as one line.
  SIZE text{};
  ::GetTextExtentPoint32W(dc, status.c_str(), static_cast<int>(status.size()), &text);
  // With scale 600: dot radius 6 and gap 12, so the line is 24 plus the text width, centred on the
  // column.
  const int dot_radius = std::max(scale / 90, 2);
  const int gap = dot_radius * 2;
  const int line_width = dot_radius * 2 + gap + text.cx;
  const int line_left = centre_x - line_width / 2;
  // Below the outer halo plus 6% of scale: for radius 90 and scale 600, 121 + 36 = 157 under the
  // button centre.
  const int line_y = button.y + button.radius * 135 / 100 + scale * 6 / 100;
  ::SelectObject(dc, ::GetStockObject(NULL_PEN));
  // The dot is centred on line_y, and the text is raised by half its height to line up with it.
  PaintDisc(dc, Circle{line_left + dot_radius, line_y, dot_radius},
            state.connected ? kConnectedDot : kDisconnectedDot);
  ::SetTextColor(dc, kStatusText);
  ::SetTextAlign(dc, TA_LEFT | TA_TOP);
  ::TextOutW(dc, line_left + dot_radius * 2 + gap, line_y - text.cy / 2, status.c_str(),
             static_cast<int>(status.size()));

  // Drawn in the status font, between one and two and a half text heights below the status line,
  // cut with an ellipsis when too wide.
  const std::wstring hint = L"Use the tray icon\x2019s menu";
  PaintText(dc, hint, RECT{column.left, line_y + text.cy, column.right, line_y + text.cy * 5 / 2},
            DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
}

// heading, the entries, and the text shown when there are none.
struct Card {
  const wchar_t* heading;
  std::deque<std::string> lines;
  const wchar_t* empty;
};

// A rounded panel with a heading and one line per entry; returns its bottom.
int PaintCard(HDC dc, const Card& card, RECT box, int line_height, int padding) {
  // Room for the heading and at least one row: two paddings, (lines + 1) line heights and half a
  // padding between heading and body; 3 lines at height 20 with padding 10 give 20 + 80 + 5 = 105.
  const int lines = static_cast<int>(std::max<size_t>(card.lines.size(), 1));
  box.bottom = box.top + padding * 2 + line_height * (lines + 1) + padding / 2;
  {
    // Scoped so the panel's pen and brush apply only to the rounded rectangle.
    const ScopedDcState dc_state(dc);
    ::SelectObject(dc, ::GetStockObject(NULL_PEN));
    ::SelectObject(dc, ::GetStockObject(DC_BRUSH));
    ::SetDCBrushColor(dc, kCard);
    ::RoundRect(dc, box.left, box.top, box.right, box.bottom, padding * 2, padding * 2);
  }
  // The first row, inset by the padding, holds the heading; OffsetRect then steps it down for each
  // entry.
  RECT line{box.left + padding, box.top + padding, box.right - padding,
            box.top + padding + line_height};
  ::SetTextColor(dc, kCardHeading);
  PaintText(dc, card.heading, line, DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS);
  ::OffsetRect(&line, 0, line_height + padding / 2);
  // An empty card shows its fallback text in the muted colour; the settings card always has three
  // lines, so its empty fallback is never drawn.
  if (card.lines.empty()) {
    ::SetTextColor(dc, kCardEmpty);
    PaintText(dc, card.empty, line, DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS);
    return box.bottom;
  }
  ::SetTextColor(dc, kCardText);
  for (const std::string& text : card.lines) {
    // Long paths keep their end, where the file name is.
    PaintText(dc, ToWide(text), line, DT_LEFT | DT_VCENTER | DT_PATH_ELLIPSIS);
    ::OffsetRect(&line, 0, line_height);
  }
  return box.bottom;
}

// The right column: what went over the channel, and what it changed.
void PaintLog(HDC dc, const RECT& column, int scale, const PageContent& page) {
  // Text height is 3% of scale, at least 11 px.
  const UniqueFont font = MakeFont(std::max(scale * 30 / 1000, 11), FW_NORMAL);
  const ScopedDcState dc_state(dc);
  ::SelectObject(dc, font.get());
  const int line_height = LineHeight(dc);
  // Padding is 1/60 of scale, at least 6 px.
  const int padding = std::max(scale / 60, 6);

  // Empty fields show a placeholder so each setting keeps its row.
  std::deque<std::string> settings;
  settings.push_back("Start at login: " + std::string(page.state.start_at_login ? "on" : "off"));
  settings.push_back("Run value: " + (page.run_value.empty() ? "(none)" : page.run_value));
  settings.push_back("Program: " + (page.program.empty() ? "(none chosen)" : page.program));

  // The cards stack down the column, each starting a padding below the previous card's bottom;
  // their heights come from their lines, not from column.bottom.
  const Card cards[] = {
      {L"Events from the host", page.events, L"none yet"},
      {L"Replies to the last calls", page.replies, L"none yet"},
      {L"What the services left", settings, L""},
  };
  int top = column.top;
  for (const Card& card : cards) {
    top = PaintCard(dc, card, RECT{column.left, top, column.right, column.bottom}, line_height,
                    padding) +
          padding;
  }
}

}  // namespace

// An empty or minimised area draws nothing.
void PaintPage(HDC dc, int width, int height, const PageContent& page) {
  if (width <= 0 || height <= 0) {
    return;
  }
  // Example 1000 x 600: scale 600, margin 20, split 400, so the left column spans 20 to 400 and
  // the right 420 to 980.
  const int scale = std::min(width, height);
  const int margin = std::max(scale / 30, 8);
  const int split = width * 40 / 100;

  PaintBackground(dc, width, height);
  // Taken after the background so that only the two columns' changes fall under it.
  const ScopedDcState dc_state(dc);
  ::SetBkMode(dc, TRANSPARENT);
  PaintConnection(dc, RECT{margin, margin, split, height - margin}, scale, page.state);
  PaintLog(dc, RECT{split + margin, margin, width - margin, height - margin}, scale, page);
}

}  // namespace demo
