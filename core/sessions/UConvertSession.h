// One conversion task: its convert type, source set, destination set, item
// map, row selection and misc options, stored together in one section of a
// session file, and the convert item that a run refills for every item.
//
// Models are saved and loaded in this order; each model opens and closes the
// file itself, so keys and sections that no model writes (logon settings of
// a batch file, keys of other products) stay in the file as they were.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UTaskSession.h"

class TConvertItem;
class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TConvertSessionObjectFactory;
class TConvertTypeOptions;
class TDataConvertModel;
class TDestSetOptions;
class TItemMapOptions;
class TSourceSetOptions;

class TConvertSession : public TTaskSession {
public:
  // The session's models come from factory; the options belong to the
  // session.
  TConvertSession(TConvertSessionObjectFactory& factory, std::unique_ptr<TConvertTypeOptions> options);
  ~TConvertSession() override;

  // TypeOptions, SourceSet, DestSet, ItemMap, RowsSelect, Misc.
  const std::vector<std::unique_ptr<TDataConvertModel>>& Models() const { return FModels; }
  TConvertTypeOptions& TypeOptions() const { return *FTypeOptions; }
  TSourceSetOptions& SourceSet() const { return *FSourceSet; }
  TDestSetOptions& DestSet() const { return *FDestSet; }
  TItemMapOptions& ItemMap() const { return *FItemMap; }
  TConvertRowsSelectOptions& RowsSelect() const { return *FRowsSelect; }
  TConvertMiscOptions& Misc() const { return *FMisc; }
  TConvertItem& ConvertItem() const { return *FConvertItem; }
  TConvertSessionObjectFactory& Factory() const { return *FFactory; }

  // The item map's count: 1 for one file, the number of chosen files for a
  // folder.
  int GetItemCount() const;
  // Prepares item i for a run: the item map selects it, the models are
  // logged, the convert item is filled. Raises "Log File can not set to
  // Source Data File." when a file source reads the run's log file.
  void ConfigOne(int i);
  bool NeedConvertData() const;
  void AfterConvertOne(int i);
  // Every model's Describe as a debug line on "Global", in model order.
  void LogModels() const;
  std::string GetSourceItemName() const;
  std::string GetDestItemName() const;

  // The ".bak" copy and the recent list, then SaveModels.
  void SaveToFile(const std::string& fileName) override;
  // Every model writes its keys into the session's section ("Convert" when
  // the session has none).
  void SaveModels(const std::string& fileName) override;
  // Each model loads its keys and refreshes itself, in model order; a
  // missing "ConvertType" is then taken from the file's extension.
  void LoadFromFile(const std::string& fileName) override;
  bool Equals(const TTaskSession& other) const override;
  bool IsBlank() const override;
  std::unique_ptr<TTaskSession> NewEmptyCopy() const override;
  // "From : " + source name + CR LF + "To : " + destination name.
  std::string Describe() const override;

private:
  TConvertSessionObjectFactory* FFactory;
  std::vector<std::unique_ptr<TDataConvertModel>> FModels;
  TConvertTypeOptions* FTypeOptions = nullptr;
  TSourceSetOptions* FSourceSet = nullptr;
  TDestSetOptions* FDestSet = nullptr;
  TItemMapOptions* FItemMap = nullptr;
  TConvertRowsSelectOptions* FRowsSelect = nullptr;
  TConvertMiscOptions* FMisc = nullptr;
  std::unique_ptr<TConvertItem> FConvertItem;
};
