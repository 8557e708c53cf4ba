// Geometry in twips (1/1440 inch), at 15 twips per pixel (96 dpi).
#pragma once

class QWidget;

namespace toolkit {

inline constexpr int TwipsPerPixel = 15;

constexpr int toPixels(int twips) noexcept {
  return (twips + TwipsPerPixel / 2) / TwipsPerPixel;
}
constexpr int toTwips(int pixels) noexcept {
  return pixels * TwipsPerPixel;
}

// Places a control at left, top with width x height, all in twips, relative to its parent.
void place(QWidget& control, int left, int top, int width, int height);

}  // namespace toolkit
