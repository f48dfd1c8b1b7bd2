#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

class QSvgRenderer;

// A picture control: a bitmap or an SVG drawing, shown at its own size from
// the top left, or stretched to the whole control in both directions
// without keeping its proportions. A transparent bitmap is drawn without
// the colour of its bottom-left pixel. A left click emits Clicked().
class Picture : public QWidget {
  Q_OBJECT
  // Let a window layout name the picture and how it is drawn.
  Q_PROPERTY(QString pictureFile READ PictureFile WRITE SetPictureFile)
  Q_PROPERTY(bool stretch READ Stretch WRITE SetStretch)
  Q_PROPERTY(bool transparent READ Transparent WRITE SetTransparent)

 public:
  explicit Picture(QWidget* parent = nullptr);
  ~Picture() override;

  // A file name ending in ".svg" is a drawing, anything else a bitmap.
  const QString& PictureFile() const { return picture_file_; }
  void SetPictureFile(const QString& file);

  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

  // The picture's own size: that of the bitmap or the drawing's default.
  QSize PictureSize() const;

 signals:
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void PrepareBitmap();

  QString picture_file_;
  bool stretch_ = false;
  bool transparent_ = false;
  QImage loaded_;
  QImage shown_;
  std::unique_ptr<QSvgRenderer> drawing_;
};
