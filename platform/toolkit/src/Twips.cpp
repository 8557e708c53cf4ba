/*
 * Positions a control from twip measures, converting position and size each on its own.
 */
#include "toolkit/Twips.h"

#include <QWidget>

namespace toolkit {

void place(QWidget& control, int left, int top, int width, int height) {
  control.setGeometry(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

}  // namespace toolkit
