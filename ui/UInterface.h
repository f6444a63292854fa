// Connects the program-wide code to the interface library: fills, when the
// interface starts, the hooks through which the lower layers open windows,
// ask questions and let the interface breathe. A command-line run never
// calls it, so there every hook stays "no window".
#pragma once

#include <string>

// argc and argv must outlive the interface run (they are main's). title is
// the product's display name: the application's and the main window's title
// and the caption of every message box.
void InstallInterfaceHooks(int& argc, char** argv, const std::string& title);
