// Helpers of the interface tests.
#pragma once

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Runs fn on the modal dialog as soon as one is open (the caller then opens
// it with exec()); gives up after about five seconds.
inline void WhenModal(std::function<void(QWidget*)> fn) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, fn] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal || ++*tries > 500) {
      timer->stop();
      timer->deleteLater();
      if (modal) fn(modal);
    }
  });
  timer->start();
}

// Runs fn on the modal window of class T as soon as it is the active one
// (windows of other classes are left alone); gives up after ten seconds.
template <class T>
inline void WhenModalOf(std::function<void(T*)> fn) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, fn] {
    T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    if (modal || ++*tries > 1000) {
      timer->stop();
      timer->deleteLater();
      if (modal) fn(modal);
    }
  });
  timer->start();
}

// The widget as it paints itself.
inline QImage Render(QWidget& w) { return w.grab().toImage(); }
