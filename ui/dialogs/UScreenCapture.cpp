/*
 * Picks a window of the program and saves what it renders as a JPEG file.
 */
#include "UScreenCapture.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

QWidget* ScreenshotWindow() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "MainForm" && w->isVisible()) return w;
  return nullptr;
}

bool SaveScreenshot(const std::string& fileName) {
  QWidget* window = ScreenshotWindow();
  if (!window) return false;
  const QImage image = window->grab().toImage();
  // A null image, as from a window of zero size, ends here before any file is touched.
  if (image.isNull()) return false;
  return image.save(QString::fromStdString(fileName), "JPG", 70);
}
