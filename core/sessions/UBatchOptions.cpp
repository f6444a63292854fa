/*
 * Checks the file names of a batch run and writes the shell script that starts it, passing each
 * path through ShellQuote so that spaces and shell characters stay literal.
 */
#include "UBatchOptions.h"

#include <sys/stat.h>

#include "ConvertFileUtils.h"
#include "UPaths.h"
#include "USysUtils.h"

bool TBatchOptions::Check() {
  if (SessionFile.empty())
    ErrorMessage = "Please enter sessoin file name.";
  else if (LogFile.empty())
    ErrorMessage = "Please enter log file name.";
  else if (BatchFile.empty())
    ErrorMessage = std::string("Please enter ") + "batch" + " file name.";
  else
    return true;
  return false;
}

std::string TBatchOptions::ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // Single quotes know no escape inside them, so the quoted text is closed, an escaped quote
    // added and the text reopened.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string TBatchOptions::BatchText(const std::string& programPath) const {
  // A failed cd ends the script, and exec replaces the shell, so the caller receives the program's
  // own exit status.
  return "#!/bin/sh\n"
         "cd " + ShellQuote(ExtractFileDir(programPath)) + " || exit 1\n"
         "exec " + ShellQuote(programPath) + " " + ShellQuote(Key + "=" + SessionFile) + " " +
         ShellQuote("logfile=" + LogFile) + "\n";
}

void TBatchOptions::MakeBatchFile() {
  WriteTextFile(BatchText(GetExecutablePath()), BatchFile);
  if (::chmod(BatchFile.c_str(), 0755) != 0) throw Exception("Cannot make \"" + BatchFile + "\" executable.");
}
