// The destination of a conversion into a file rather than a table. The file
// format is a TFileDestTarget that the session object factory supplies by
// name (NewDestFileFormat); these options keep the output file, its
// encoding and the per-column settings, and hand them to the target's
// writer before a run.
//
// Session keys: those of TDestFileOptions and of the target, then "Fields":
// one item per destination field joined by "|", an item being
// name#(empty)#date format#null marker.
//
// Make it with NewModel<TFileDestOptions>(formatName[, newFormat]).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "UDestFileOptions.h"
#include "UDestOptions.h"
#include "UFileDestTarget.h"

class TFileDestOptions : public TDestOptions {
public:
  using TFormatMaker = std::function<std::unique_ptr<TFileDestTarget>(const std::string& formatName)>;
  // The target comes from newFormat, by default the application's session
  // object factory's NewDestFileFormat; raises when none is supplied for
  // formatName.
  explicit TFileDestOptions(std::string formatName, const TFormatMaker& newFormat = {});
  ~TFileDestOptions() override;

  TDestFileOptions& FileOptions() { return FFileOptions; }
  const TDestFileOptions& FileOptions() const { return FFileOptions; }
  TFileDestTarget& Target() const { return *FTarget; }
  const std::string& FormatName() const { return FFormatName; }
  const std::string& GetDestFileName() const { return FFileOptions.DestFile; }

  // The file keys, the target's keys, then "Fields".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Replaces the fields by those of "Fields"; raises "TFileDestOptions.
  // LoadFromFile, Parse Fields Error." for an item of fewer than four parts.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;

  // Nothing: the target makes its writer when a run begins.
  void CreateSubObjects() override {}
  // Frees the target's writer.
  void FreeSubObjects() override;
  // The target's writer on DestFile with the encoding and the selected
  // fields' settings.
  void CreateDataWriter() override;
  bool NeedRefreshAfterNTo1First() override;
  // The selected fields become the source's columns, and the target's
  // writer gets them.
  void RefreshAfterNTo1First(const TStringList& sourceColumnNames) override;
  // "File: " + DestFile + " " + the target's description.
  std::string GetDestDescription() override;
  // The file-name part of DestFile.
  std::string GetDestItemName() override;
  // Every destination field gets the date format "auto detect".
  void AddAutoDetectDateFormats() override;

private:
  std::string FFormatName;
  TDestFileOptions FFileOptions;
  std::unique_ptr<TFileDestTarget> FTarget;
};
