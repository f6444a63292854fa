// Stand-ins for the two models that other layers supply to the product's
// session object factory (the folder choice and the table destination), and
// a set-up that installs them with the factory for one test.
#pragma once

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

#include "UConvertSessionObjectFactory.h"
#include "UDataWriter.h"
#include "UDestOptions.h"
#include "UFileSourceOptions.h"
#include "UIniFile.h"
#include "USourceSetChoiceOptions.h"
#include "UStringList.h"
#include "TestSupport.h"
#include "UConvertMiscOptions.h"
#include "UConvertRowsSelectOptions.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UDestSetOptions.h"
#include "USourceSetOptions.h"
#include "UTabulixSessionObjectFactory.h"
#include "UTxtSourceOptions.h"

// A writer that keeps its rows and counts its work steps.
class TMemoryWriter : public TDataWriter {
public:
  // The rows take their width from this list, so it has to be filled before the first NewRow.
  // CreateDataWriter copies the destination's names in when it builds the writer.
  TStringList FieldNames;
  std::vector<std::vector<std::string>> Rows;
  int BeforeWorkCount = 0;
  int AfterWorkCount = 0;

  const TStringList& GetFieldNames() override { return FieldNames; }
  void BeforeWork() override { ++BeforeWorkCount; }
  void AfterWork() override { ++AfterWorkCount; }
  // Adds a row of empty cells, one for each field name, so a column that is never set stays an
  // empty string.
  void NewRow() override { Rows.emplace_back(FieldNames.Count()); }
  // Writes into the newest row, so NewRow must come first. The text is copied because a
  // string_view does not own its characters. An index past the last field throws
  // std::out_of_range.
  void SetValue(int i, std::string_view value) override { Rows.back().at(i) = std::string(value); }
  std::string GetDescription() override { return "To Memory"; }
  bool NeedSourceSample() override { return true; }
  // Keeps only the number of sample rows, which is enough for a test to see that a sample was
  // handed over.
  void ReadSourceSample(const TSampleRows& sample) override { SampleSize = sample.size(); }
  size_t SampleSize = 0;
};

// A table destination held in memory: key "TableName" and the field names
// joined by "|" in "DestFields".
class TMemoryDestOptions : public TDestOptions {
public:
  std::string TableName;
  int PrepareCount = 0;
  // Points at the writer built last and does not own it: the owner is whatever SetOwnedDataWriter
  // handed it to. Null until CreateDataWriter has run, and valid only as long as that owner keeps
  // the writer.
  TMemoryWriter* Writer = nullptr;

  void SaveToFile(const std::string& fileName, const std::string& section) override {
    TIniFile ini(fileName, false);
    ini.WriteString(section, "TableName", TableName);
    // Fields a and b are stored as "a|b". LoadFromFile splits at the same character, so the two
    // must change together.
    ini.WriteString(section, "DestFields", DestFieldNames.Join("|"));
    ini.UpdateFile();
  }
  void LoadFromFile(const std::string& fileName, const std::string& section) override {
    const TIniFile ini(fileName, false);
    TableName = ini.ReadString(section, "TableName");
    DestFieldNames.SetDelimitedText(ini.ReadString(section, "DestFields"), '|');
  }
  // A model of another class makes the cast give null and the result false. The table name is
  // compared here and the rest is left to the base class.
  bool Equals(const TDataConvertModel& other) const override {
    const auto* o = dynamic_cast<const TMemoryDestOptions*>(&other);
    return o && TableName == o->TableName && TDestOptions::Equals(other);
  }
  void CreateSubObjects() override {}
  void CreateDataWriter() override {
    // Counts the writers built, so a test can tell whether one was prepared once, again or not at
    // all.
    ++PrepareCount;
    auto writer = std::make_unique<TMemoryWriter>();
    writer->FieldNames = DestFieldNames;
    // The raw pointer has to be taken before the move, after which the local variable no longer
    // holds the writer.
    Writer = writer.get();
    SetOwnedDataWriter(std::move(writer));
  }
  std::string GetDestDescription() override { return TableName.empty() ? "" : "Table: " + TableName; }
  std::string GetDestItemName() override { return TableName; }
  void AddAutoDetectDateFormats() override {}
};

// The files of a folder, sorted by name: key "DataFolder".
class TFolderListChoice : public TSourceSetChoiceOptions {
public:
  std::string DataFolder;
  // Full paths as of the last Refresh. The indexes taken by ConfigSourceOptions and returned by
  // IndexOfItem refer to this list, so a Refresh can change what an index means.
  std::vector<std::string> Files;
  // Records the list last passed to MoveProcessedFiles. No file is moved on disk.
  TStringList Moved;

  void SaveToFile(const std::string& fileName, const std::string& section) override {
    TIniFile ini(fileName, false);
    ini.WriteString(section, "DataFolder", DataFolder);
    ini.UpdateFile();
  }
  void LoadFromFile(const std::string& fileName, const std::string& section) override {
    DataFolder = TIniFile(fileName, false).ReadString(section, "DataFolder");
    // Only the folder is stored, so the file list is read anew from disk after each load.
    Refresh();
  }
  // Compares the folder alone. Two choices of one folder are equal even if their file lists were
  // read at different times.
  bool Equals(const TDataConvertModel& other) const override {
    const auto* o = dynamic_cast<const TFolderListChoice*>(&other);
    return o && DataFolder == o->DataFolder;
  }
  void Refresh() override {
    // Cleared before the folder is opened, so a folder that cannot be opened leaves an empty list
    // and not the previous one. Then GetFirstFile gives "" and GetFileCount gives 0.
    Files.clear();
    if (DIR* d = opendir(DataFolder.c_str())) {
      // Takes regular files only, which leaves out subfolders and the "." and ".." entries.
      while (dirent* e = readdir(d))
        if (e->d_type == DT_REG) Files.push_back(DataFolder + "/" + e->d_name);
      closedir(d);
    }
    // readdir promises no order, so sorting is what makes the indexes repeatable. The order is by
    // character: "10.csv" comes before "2.csv".
    std::sort(Files.begin(), Files.end());
  }
  std::string GetFirstFile() const override { return Files.empty() ? "" : Files[0]; }
  int GetFileCount() const override { return static_cast<int>(Files.size()); }
  void ConfigSourceOptions(TSourceOptions& source, int index) override { source.SetDataFile(Files.at(index)); }
  // The name must be the full path as held in Files; a bare file name is not found and gives -1.
  int IndexOfItem(const std::string& name) const override {
    const auto it = std::find(Files.begin(), Files.end(), name);
    return it == Files.end() ? -1 : static_cast<int>(it - Files.begin());
  }
  TStringList GetItemNames() const override { return TStringList(Files); }
  std::string GetDataFolder() const override { return DataFolder; }
  void MoveProcessedFiles(const TStringList& items) override { Moved = items; }
};

// Installs the two stand-ins and the product's factory in its slot for the
// life of the object.
class TSessionTestSetup {
public:
  // The makers are registered before the factory goes into its slot, so a session made through the
  // slot gets the in-memory destination and the folder list.
  TSessionTestSetup() : Factory(CreateSessionObjectFactory<TTabulixSessionObjectFactory>()) {
    TConvertSessionObjectFactory::RegisterDestOptionsMaker(TDestOptionsKind::Table,
                                                           [] { return NewModel<TMemoryDestOptions>(); });
    TConvertSessionObjectFactory::RegisterSourceSetChoiceMaker(TSourceSetChoiceKind::Folder,
                                                               [] { return NewModel<TFolderListChoice>(); });
    SetSessionObjectFactory(Factory.get());
  }
  ~TSessionTestSetup() {
    // The slot holds a plain pointer to Factory, so it is emptied here, before the member is
    // destroyed. The two makers are static registrations and would otherwise stay in force for
    // later tests.
    SetSessionObjectFactory(nullptr);
    TConvertSessionObjectFactory::RegisterDestOptionsMaker(TDestOptionsKind::Table, nullptr);
    TConvertSessionObjectFactory::RegisterSourceSetChoiceMaker(TSourceSetChoiceKind::Folder, nullptr);
  }
  std::unique_ptr<TTabulixSessionObjectFactory> Factory;
};

// Lines "<header>" then rows of values "r<row><column letter>".
inline void WriteCsv(const std::string& file, const std::string& header, int rows, int columns) {
  // An empty header writes no header line at all, not a blank one.
  std::string text = header.empty() ? "" : header + "\r\n";
  for (int r = 1; r <= rows; ++r) {
    // Rows count from 1 and columns from 'a': row 2 of three columns is "r2a,r2b,r2c". Up to 26
    // columns stay within the letters.
    for (int c = 0; c < columns; ++c) text += (c ? "," : "") + ("r" + std::to_string(r) + char('a' + c));
    text += "\r\n";
  }
  WriteWholeFile(file, text);
}

// The cast is to a reference, so a session whose current source is not a text file throws
// std::bad_cast here. The result can be changed even though the session is passed as const.
inline TTxtSourceOptions& TxtSource(const TConvertSession& session) {
  return dynamic_cast<TTxtSourceOptions&>(session.SourceSet().CurrentSource());
}
// Works only for sessions whose destination came from the maker that TSessionTestSetup registers;
// another kind throws std::bad_cast.
inline TMemoryDestOptions& MemoryDest(const TConvertSession& session) {
  return dynamic_cast<TMemoryDestOptions&>(session.DestSet().CurrentDest());
}

// A one-file session over a CSV file with header, every option filled.
inline std::unique_ptr<TConvertSession> NewOneFileSession(TSessionTestSetup& setup, const std::string& data) {
  // The setup must be alive at this point: its registered maker supplies the table destination
  // that MemoryDest casts to below.
  auto session = setup.Factory->NewSession(std::make_unique<TConvertTypeOptions>("TxtToTable"));
  TTxtSourceOptions& source = TxtSource(*session);
  source.SetSourceFile(data);
  source.SetDelimiter(',');
  source.SetQuote('"');
  source.SetHeader(true);
  // The two selected columns, 0 and 1, pair up with the destination fields a and b set below.
  source.AddSelectedColumn(0, "a");
  source.AddSelectedColumn(1, "b");
  MemoryDest(*session).TableName = "sales";
  MemoryDest(*session).DestFieldNames = TStringList{"a", "b"};
  session->RowsSelect().LoadRowsType = "All";
  session->Misc().ErrorsToAllow = 7;
  session->Misc().LogFile = "/tmp/run.log";
  return session;
}

// A folder session file: the folder, the parse settings and the given keys.
inline std::string WriteFolderSession(const TTempDir& dir, const std::string& folder, const std::string& keys,
                               bool header = true) {
  // The name is fixed, so a second call with the same dir writes to the same path.
  const std::string file = dir.File("folder.ldm");
  // The given keys come last and so fall into [Load], unless they open a section of their own;
  // each needs its own line end. DestFields is not among the fixed keys, so a test that wants
  // fields passes for instance "DestFields=a|b\r\n".
  WriteWholeFile(file, "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\nDataFolder=" +
                           folder + "\r\nSourceDelimiter=,\r\nSourceHeader=" + (header ? "1" : "0") +
                           "\r\nTableName=t\r\n" + keys);
  return file;
}
