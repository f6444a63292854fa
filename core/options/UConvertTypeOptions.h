// What kind of conversion a session is: the convert type ("TxtToTable"),
// its source and destination types ("Txt", "TxtSet", "Table") and how the
// source is stored. A type name containing "Set" is a set type; the shape of
// a session follows: one-to-one (no set), N-to-1 (a set of sources into one
// destination), N-to-N (both sides sets).
#pragma once

#include <memory>
#include <string>

#include "UDataConvertModel.h"

class TConvertTypeOptions : public TDataConvertModel {
public:
  TConvertTypeOptions() = default;
  // SourceType and DestType are the parts before and after the first "To".
  explicit TConvertTypeOptions(const std::string& convertType);

  std::string ConvertType;
  std::string SourceType;
  std::string DestType;
  // "File" or "Url"; empty by default.
  std::string SourceStoreType;

  // The options stored in the session file's detected section; null when
  // there is no section or SourceType or DestType is empty.
  static std::unique_ptr<TConvertTypeOptions> CreateFromFile(const std::string& fileName);
  // [Unload] "DestType", or "FileType" when that is empty or "SelectFile";
  // "CSV" becomes "Txt". For old export sessions.
  static std::string ReadLegacyDestType(const std::string& fileName);
  // SourceStoreType := "SourceStoreType" of the detected section.
  void LoadSourceStoreType(const std::string& fileName);
  // A copy whose empty SourceType or DestType is filled from ConvertType.
  std::unique_ptr<TConvertTypeOptions> CloneWithDefaults() const;

  bool Is1To1() const;
  bool IsNTo1() const;
  bool IsNToN() const;
  // "ConvertType: %s, SourceType: %s, DestType: %s, SourceStoreType: %s".
  std::string GetTypeDescription() const;

  // "ConvertType", "SourceType", "DestType", "SourceStoreType" in this order.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
};

// The part of a convert type before / after its first "To" (empty without one).
std::string SourceTypeOfConvertType(const std::string& convertType);
std::string DestTypeOfConvertType(const std::string& convertType);

// The section of a session file: "Load", "Unload", "Import", "Export" or
// "Convert", tested in this order on the lower-cased whole text for
// "[load]" ...; empty when none is there.
std::string DetectSessionSection(const std::string& fileName);

// The whole file as it stands; empty when it cannot be read.
std::string ReadSessionFileText(const std::string& fileName);
