// Text of the lower layers (UTF-8, lines ended by CR LF, CR or LF) as a
// memo shows it: one line per line, no stray line breaks.
#pragma once

#include <QString>
#include <string>

QString MemoText(const std::string& text);
