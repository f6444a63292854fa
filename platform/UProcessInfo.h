// What the program knows of processes and of the machine it runs on.
#pragma once

#include <cstdint>
#include <string>

// The number of this process.
int64_t CurrentProcessId();
// Whether a process of that number runs on this machine (one the program
// may not signal counts as running).
bool ProcessRunning(int64_t pid);
// The machine's host name; empty when it cannot be read.
std::string HostName();
