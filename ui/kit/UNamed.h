// Every widget and action of a form carries its component name as its
// objectName, so that find-by-name, the tests and accessibility tools reach
// it: auto* btnNext = Named(new QPushButton("Next", this), "btnNext");
#pragma once

#include <QObject>

template <class T>
T* Named(T* object, const char* name) {
  object->setObjectName(QLatin1String(name));
  return object;
}
