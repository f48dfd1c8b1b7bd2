#include "app/picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

#include "app/transparent_colour.h"

Picture::Picture(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

Picture::~Picture() = default;

void Picture::SetPictureFile(const QString& file) {
  picture_file_ = file;
  drawing_.reset();
  loaded_ = QImage();
  if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
    drawing_ = std::make_unique<QSvgRenderer>(file);
  } else {
    loaded_.load(file);
  }
  PrepareBitmap();
}

void Picture::SetStretch(bool stretch) {
  stretch_ = stretch;
  update();
}

void Picture::SetTransparent(bool transparent) {
  transparent_ = transparent;
  PrepareBitmap();
}

QSize Picture::PictureSize() const { return drawing_ ? drawing_->defaultSize() : loaded_.size(); }

void Picture::PrepareBitmap() {
  shown_ = transparent_ ? WithBottomLeftColourTransparent(loaded_) : loaded_;
  update();
}

void Picture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect target = stretch_ ? rect() : QRect(QPoint(0, 0), PictureSize());
  if (drawing_) {
    drawing_->render(&painter, target);
  } else if (!shown_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, shown_);
  }
}

void Picture::mousePressEvent(QMouseEvent* event) { event->accept(); }

void Picture::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit Clicked();
  }
}
