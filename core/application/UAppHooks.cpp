/*
 * Holds the program's one set of hooks and prepares a file's text and caption for the viewer hook,
 * which is called only when set.
 */
#include "UAppHooks.h"

#include "ConvertFileUtils.h"
#include "USysUtils.h"

TAppHooks& AppHooks() {
  static TAppHooks hooks;
  return hooks;
}

void ShowFileInViewer(const std::string& fileName, int64_t lineCount) {
  int64_t total = CountFileLines(fileName).Count;
  std::string caption = fileName;
  // A count of 100 on a 250-line file is named in the caption; 0, or a count not below the total,
  // keeps the plain file name.
  if (lineCount > 0 && lineCount < total)
    caption = "The first " + IntToStr(lineCount) + " lines of " + fileName;
  std::string text;
  if (lineCount != 0 && lineCount < total)
    text = GetFileHeadText(fileName, lineCount) + "\r\n\r\n...\r\n";
  else
    text = LoadFileText(fileName);
  if (AppHooks().ShowTextViewer) AppHooks().ShowTextViewer(caption, text);
}
