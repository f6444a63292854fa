// Connects the program-wide code to the interface library: fills the hooks
// that run the main window and open the error report.
#pragma once

// argc and argv must outlive the interface run (they are main's).
void InstallInterfaceHooks(int& argc, char** argv);
