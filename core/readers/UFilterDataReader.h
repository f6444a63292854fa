// A reader that wraps another reader and forwards the whole reader contract
// to it. The row window and the column subset derive from it; filtering
// readers can be stacked.
#pragma once

#include "UDataReader.h"

class TFilterDataReader : public TDataReader {
public:
  // The inner reader is not owned: whoever created it frees it, after this one.
  explicit TFilterDataReader(TDataReader& innerReader) : FInnerReader(&innerReader) {}

  TDataReader& InnerReader() const { return *FInnerReader; }
  // The first reader inside the stack that is not a filtering reader.
  TDataReader& GetInnermostReader() const;

  int64_t GetRecordIndex() override { return FInnerReader->GetRecordIndex(); }
  std::string GetPositionText() override { return FInnerReader->GetPositionText(); }
  int64_t GetRecordLine() override { return FInnerReader->GetRecordLine(); }
  bool GetHasHeader() override { return FInnerReader->GetHasHeader(); }
  // "FilterDataReader class " + class name + CR LF + " " + the inner Describe.
  std::string Describe() override;

  void Open() override { FInnerReader->Open(); }
  void Close() override { FInnerReader->Close(); }
  // OpenDefault and OpenFirst keep the base behaviour (they call Open, which
  // opens the inner reader fully).
  void GotoIndex(int64_t i) override { FInnerReader->GotoIndex(i); }
  bool HasNext() override { return FInnerReader->HasNext(); }
  void Next() override { FInnerReader->Next(); }

  std::string GetFieldName(int i) override { return FInnerReader->GetFieldName(i); }
  std::string_view GetValue(int i) override { return FInnerReader->GetValue(i); }
  std::string_view FilteredValue(int i) override { return FInnerReader->FilteredValue(i); }

  std::string GetRecordError() override { return FInnerReader->GetRecordError(); }
  int GetRecordValueCount() override { return FInnerReader->GetRecordValueCount(); }
  std::string_view GetRecordValue(int i) override { return FInnerReader->GetRecordValue(i); }
  std::string TakeNotice() override { return FInnerReader->TakeNotice(); }
  int64_t GetRecordCount() override { return FInnerReader->GetRecordCount(); }
  int GetColumnCount() override { return FInnerReader->GetColumnCount(); }
  // IsRecordCountEstimated keeps the base answer (false); the subclasses forward it.
  std::string GetDescription() override { return FInnerReader->GetDescription(); }
  std::string GetBadFileName() override { return FInnerReader->GetBadFileName(); }

protected:
  TDataReader* FInnerReader;
};
