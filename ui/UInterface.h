// Connects the program-wide code to the interface library: fills the hooks
// that run the main window and open the error report.
#pragma once

#include <string>

// argc and argv must outlive the interface run (they are main's). title is
// the product's display name: the application's and the main window's title
// and the caption of every message box.
void InstallInterfaceHooks(int& argc, char** argv, const std::string& title);
