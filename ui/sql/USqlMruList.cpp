/*
 * Keeps the recent SQL files in a file-backed store, dropping an earlier copy of a name before
 * adding it.
 */
#include "USqlMruList.h"

#include "ULogFileUtils.h"
#include "UMRUListFileStore.h"

TSqlMruList::TSqlMruList() : FStore(std::make_unique<TMRUListFileStore>(FileName(), MaxCount)) {}

TSqlMruList::~TSqlMruList() = default;

std::string TSqlMruList::FileName() { return GetAppDataDir() + "sql_file_list.txt"; }

// Deletes from the end so that the entries still to be compared keep their index; the comparison
// is exact, case included.
void TSqlMruList::Add(std::string_view fileName) {
  // The same file twice would push out another one.
  for (int i = FStore->Count() - 1; i >= 0; --i)
    if (FStore->GetItem(i) == fileName) FStore->Delete(i);
  FStore->Add(fileName);
}
