/*
 * Pushes a wait cursor onto Qt's override stack and pops it, so scopes can nest.
 */
#include "UWaitCursor.h"

#include <QApplication>

TWaitCursor::TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }
