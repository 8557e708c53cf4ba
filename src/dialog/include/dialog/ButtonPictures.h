// The pictures of the dialog's graphical OK and Cancel buttons: 22 x 20 pixels drawn in the 16
// colours of the standard palette, on a transparent ground.
#pragma once

#include <QColor>
#include <QPixmap>
#include <array>

namespace dialog {

inline constexpr int PictureWidth = 22;
inline constexpr int PictureHeight = 20;

// The 16 colours every picture is drawn in.
const std::array<QColor, 16>& pictureColours();

QPixmap okPicture();      // a green tick
QPixmap cancelPicture();  // a red cross

}  // namespace dialog
