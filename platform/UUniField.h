// One column of an open query: its description and the value of the current
// row. Values are views into the row buffer and stay valid until the query
// moves to the next row or closes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "UFieldTypes.h"

struct TUniFieldDesc {
  std::string Name;
  TFieldType DataType = TFieldType::ftUnknown;
  int64_t Size = 0;     // characters of a text column, bytes of a binary one, 0 otherwise
  int Precision = 0;    // digits of a decimal column
  int Scale = 0;        // decimal places
};

class TUniQuery;

class TUniField {
public:
  TUniField(const TUniQuery* query, int index, TUniFieldDesc desc)
      : FQuery(query), FIndex(index), FDesc(std::move(desc)) {}

  int Index() const { return FIndex; }
  const std::string& FieldName() const { return FDesc.Name; }
  TFieldType DataType() const { return FDesc.DataType; }
  int64_t Size() const { return FDesc.Size; }
  int Precision() const { return FDesc.Precision; }
  int Scale() const { return FDesc.Scale; }
  // How a viewer shows the value ("#0.##"); empty for the plain text.
  const std::string& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(std::string_view format) { FDisplayFormat = format; }

  bool IsNull() const;
  // The value as text; "" for null. Fixed-length character values lose their
  // trailing blanks when the query's TrimFixedChar option is on.
  std::string_view AsStringView() const;
  std::string AsString() const { return std::string(AsStringView()); }
  int64_t AsInteger() const;  // 0 for null; raises for a non-integer text
  double AsFloat() const;     // 0 for null; raises for a non-number text

private:
  const TUniQuery* FQuery;
  int FIndex;
  TUniFieldDesc FDesc;
  std::string FDisplayFormat;
};
