#pragma once

#include <QSize>

class QWidget;

// The windows were designed as outer sizes, frame included, on a frame of
// 4 pixels at each side and a 19-pixel caption. Qt sizes the client area
// (menu bar included) and leaves the frame to the window manager, so the
// client is that outer size less this frame.
QSize ClientSizeForOuterSize(QSize outer);

// Puts a window of that outer size in the middle of its screen.
void CentreOnScreen(QWidget& window, QSize outer);

// Labels size themselves to their text, so a substitute font never cuts
// one off.
void FitLabelsToText(QWidget& window);
