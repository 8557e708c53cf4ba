#include "dialog/ButtonPictures.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPixmapCache>
#include <QPoint>

namespace dialog {

const std::array<QColor, 16>& pictureColours() {
  static const std::array<QColor, 16> colours = {
      QColor(0, 0, 0),       QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(128, 128, 0),
      QColor(0, 0, 128),     QColor(128, 0, 128), QColor(0, 128, 128), QColor(192, 192, 192),
      QColor(128, 128, 128), QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(255, 255, 0),
      QColor(0, 0, 255),     QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 255, 255)};
  return colours;
}

namespace {

const QColor& colour(int index) {
  return pictureColours()[static_cast<std::size_t>(index)];
}

// Strokes drawn without smoothing, so every pixel is exactly one of the palette's colours. Each
// picture is painted once and kept in Qt's pixmap cache: every dialog then shows the same pixmap
// rather than adding a new copy to the cache.
//
// The cache belongs to the application and outlives this module, which the host may unload: the
// key must own its characters (a QStringLiteral's lie in the module's own memory and would be read
// after the unload).
template <class Draw>
QPixmap drawPicture(const char* name, Draw draw) {
  const QString key = QString::fromLatin1(name);
  QPixmap cached;
  if (QPixmapCache::find(key, &cached)) return cached;
  QImage image(PictureWidth, PictureHeight, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  draw(painter);
  painter.end();
  const QPixmap picture = QPixmap::fromImage(image);
  QPixmapCache::insert(key, picture);
  return picture;
}

void stroke(QPainter& painter, const QColor& c, int width, const std::initializer_list<QPoint>& points) {
  painter.setPen(QPen(c, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  const QPoint* previous = nullptr;
  for (const QPoint& p : points) {
    if (previous) painter.drawLine(*previous, p);
    previous = &p;
  }
}

}  // namespace

QPixmap okPicture() {
  return drawPicture("OV_CancelScrap/ok", [](QPainter& painter) {
    // Dark green edge under a bright green stroke.
    stroke(painter, colour(2), 4, {QPoint(4, 11), QPoint(9, 16), QPoint(18, 4)});
    stroke(painter, colour(10), 2, {QPoint(4, 11), QPoint(9, 16), QPoint(18, 4)});
  });
}

QPixmap cancelPicture() {
  return drawPicture("OV_CancelScrap/cancel", [](QPainter& painter) {
    stroke(painter, colour(1), 4, {QPoint(5, 4), QPoint(16, 15)});
    stroke(painter, colour(1), 4, {QPoint(16, 4), QPoint(5, 15)});
    stroke(painter, colour(9), 2, {QPoint(5, 4), QPoint(16, 15)});
    stroke(painter, colour(9), 2, {QPoint(16, 4), QPoint(5, 15)});
  });
}

}  // namespace dialog
