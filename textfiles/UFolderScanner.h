// Lists the files of a folder that match one file mask ("*.txt", "*.*"),
// optionally with its subfolders.
//
// Masks use "*" and "?" and match without regard to letter case; a mask
// ending in ".*" also matches names without a dot, so "*.*" takes every
// file. A mask with an extension then also needs the file's own extension to
// match the mask's with letter case significant: "*.txt" takes "a.txt" but
// not "A.TXT". Names holding "DS_Store" are never taken.
//
// Names are listed in a fixed order: letters compared as upper case, byte
// order on a tie (the order of a sorted NTFS listing). The files of a folder
// come first, then each subfolder depth first. A folder reached twice (a
// symbolic link back to a parent, or two links to one folder) is scanned
// once.
//
// Nothing is passed over in silence. A matching entry that should be a file
// but cannot be read (a broken link, a file without read permission) is
// still taken, so that its item fails when it is loaded; a matching entry
// that is no file (a FIFO, a socket, a device, a folder that is not
// searched) is left out. Either way Notes says why, as does a folder that
// is left out (reached twice, or not readable).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "UStringList.h"

class TFolderScanner {
public:
  // The folder to search, with a trailing "/". Empty: nothing is scanned.
  std::string Folder;
  std::string Filter;
  bool Recursive = false;
  // Files found.
  int Count = 0;
  // The first file found that is neither empty nor unreadable (full path),
  // or empty.
  std::string FirstFile;
  // Full paths of the files found, in the order found.
  TStringList Files;
  // One line per entry that is left out or cannot be read, saying why, in
  // the order found.
  TStringList Notes;

  void SetFolder(const std::string& folder);
  void SetFilter(const std::string& filter) { Filter = filter; }
  void SetRecursive(bool recursive) { Recursive = recursive; }
  // Count 0, FirstFile empty, Files and Notes emptied.
  void Clear();
  // Adds the matching files of Folder (and of its subfolders when
  // Recursive). A folder that does not exist or cannot be read adds nothing.
  void Scan();

  // True when name matches mask by the rules above (the "*" / "?" match
  // and, for a mask with an extension, the exact extension check).
  static bool Takes(std::string_view name, std::string_view mask);

private:
  void ScanFolder(const std::string& folder, bool top);

  std::set<std::pair<uint64_t, uint64_t>> FVisited;  // device and inode
};
