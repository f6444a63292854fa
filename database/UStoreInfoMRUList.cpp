#include "UStoreInfoMRUList.h"

#include <fstream>
#include <sstream>

#include "ULogFileUtils.h"
#include "UPaths.h"
#include "USysUtils.h"

TStoreInfoMRUList::TStoreInfoMRUList(const std::string& category, int32_t maxCount)
    : FMaxCount(maxCount), FFileName(ListFileName(category)) {
  // Two names differing in letter case are two entries.
  FIndex.SetCaseSensitive(true);
  if (FileExists(FFileName)) {
    std::ifstream in(FFileName, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    FItems.SetText(text.str());
  }
  TStoreInfoDesc entry;
  for (int i = 0; i < FItems.Count(); ++i) {
    entry.SetAsText(FItems[i]);
    FIndex.SetValue(EscapeName(entry.Name), entry.FileName);
  }
}

std::string TStoreInfoMRUList::ListFileName(const std::string& category) {
  return GetAppDataDir() + "recent_" + category + "_list.txt";
}

std::string TStoreInfoMRUList::EscapeName(const std::string& name) { return StringReplace(name, "=", "~", true); }

void TStoreInfoMRUList::GetItem(int index, TStoreInfoDesc& entry) const { entry.SetAsText(FItems[index]); }

std::string TStoreInfoMRUList::FindFile(const std::string& name) const { return FIndex.Values(EscapeName(name)); }

void TStoreInfoMRUList::SaveList() const {
  const std::string tmp = FFileName + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << FItems.Text();
    if (!out.flush()) throw Exception("Cannot write file \"" + FFileName + "\".");
  }
  if (std::rename(tmp.c_str(), FFileName.c_str()) != 0) {
    DeleteFile(tmp);
    throw Exception("Cannot write file \"" + FFileName + "\".");
  }
}

// Deletes a dropped entry's settings file, but only a file of the per-user
// folder (a hand-edited list must not delete files elsewhere), never the new
// entry's own file, and never a file that a kept entry still names.
void TStoreInfoMRUList::DeleteSettingsFile(const std::string& fileName, const TStoreInfoDesc& keep) const {
  if (fileName.empty() || fileName == keep.FileName) return;
  if (ExtractFilePath(fileName) != GetAppDataDir() || !SameText(ExtractFileExt(fileName), ".ini")) return;
  TStoreInfoDesc other;
  for (int i = 0; i < FItems.Count(); ++i) {
    other.SetAsText(FItems[i]);
    if (other.FileName == fileName) return;
  }
  DeleteFile(fileName);  // a file already gone is fine
}

void TStoreInfoMRUList::Add(const TStoreInfoDesc& entry) {
  TStoreInfoDesc old;
  for (int i = FItems.Count() - 1; i >= 0; --i) {
    GetItem(i, old);
    if (old.Name != entry.Name) continue;
    FItems.Delete(i);
    SaveList();
    DeleteSettingsFile(old.FileName, entry);
  }
  FItems.Insert(0, entry.GetAsText());
  const int keep = FMaxCount > 0 ? FMaxCount : 1;
  while (FItems.Count() > keep) {
    GetItem(FItems.Count() - 1, old);
    FItems.Delete(FItems.Count() - 1);
    DeleteSettingsFile(old.FileName, entry);
  }
  SaveList();
  FIndex.SetValue(EscapeName(entry.Name), entry.FileName);
}
