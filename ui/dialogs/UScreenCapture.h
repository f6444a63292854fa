// A picture of the program's window for the error report.
#pragma once

#include <string>

class QWidget;

// The window to capture: the active window, else the main window ("MainForm"
// among the top-level windows); null when there is none.
QWidget* ScreenshotWindow();
// Saves the window's picture as a JPEG (quality 70) to fileName, replacing
// an older one; false, with nothing written, when there is no window or the
// file cannot be written. The window renders itself, so the picture is the
// same on any display server.
bool SaveScreenshot(const std::string& fileName);
