// A statement parameter of the data-access layer: a name, a data type, a
// direction and one value per array position. Array positions keep their
// storage between batches, so filling a batch again allocates nothing once
// the texts have reached their sizes; the bytes the texts hold are counted
// (HeldTextBytes), and positions whose texts grew large give their memory
// back on request (ReleaseTexts).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "UFieldTypes.h"

// Whether a parameter carries a value into the statement or out of it.
enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// What a position holds.
enum class TParamValueKind : uint8_t { Null, Integer, Float, Text, Bytes };

class TUniParam {
public:
  explicit TUniParam(std::string name) : FName(std::move(name)) { SetValueCount(1); }
  // A copy's texts hold their lengths only: its count is its own.
  TUniParam(const TUniParam& other);
  TUniParam& operator=(const TUniParam& other);
  TUniParam(TUniParam&& other) noexcept;
  TUniParam& operator=(TUniParam&& other) noexcept;
  ~TUniParam() = default;

  const std::string& Name() const { return FName; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType type) { FDataType = type; }
  TParamType ParamType() const { return FParamType; }
  void SetParamType(TParamType type) { FParamType = type; }

  // Number of array positions (at least 1). Growing keeps the values held;
  // new positions are null.
  int ValueCount() const { return static_cast<int>(FKinds.size()); }
  void SetValueCount(int count);

  // Values by position; a position outside 0..ValueCount()-1 raises.
  void SetNull(int index) { FKinds[Check(index)] = TParamValueKind::Null; }
  void SetInteger(int index, int64_t value);
  void SetFloat(int index, double value);
  void SetBoolean(int index, bool value) { SetInteger(index, value ? 1 : 0); }
  void SetString(int index, std::string_view value);
  void SetBytes(int index, std::string_view value);
  // The value at from goes to to without copying its text (the two
  // positions exchange their texts' storage); from becomes null.
  void MoveValue(int from, int to);

  TParamValueKind Kind(int index) const { return FKinds[Check(index)]; }
  bool IsNull(int index) const { return Kind(index) == TParamValueKind::Null; }
  int64_t Integer(int index) const { return FInts[Check(index)]; }
  double Float(int index) const { return FFloats[Check(index)]; }
  std::string_view Text(int index) const { return FTexts[Check(index)]; }
  // Any value as text ("" for null).
  std::string AsText(int index) const;

  // Position 0, for ordinary single executions.
  void Clear() { SetNull(0); }
  bool IsNull() const { return IsNull(0); }
  void SetAsString(std::string_view v) { SetString(0, v); }
  void SetAsInteger(int64_t v) { SetInteger(0, v); }
  void SetAsFloat(double v) { SetFloat(0, v); }
  void SetAsBoolean(bool v) { SetBoolean(0, v); }
  void SetAsBytes(std::string_view v) { SetBytes(0, v); }
  std::string AsString() const { return AsText(0); }

  // Contiguous storage for binding whole columns at once; CheckRange
  // raises unless positions first..first+count-1 all exist.
  const int64_t* IntegerData() const { return FInts.data(); }
  const double* FloatData() const { return FFloats.data(); }
  const TParamValueKind* KindData() const { return FKinds.data(); }
  const std::string* TextData() const { return FTexts.data(); }
  void CheckRange(int first, int count) const;

  // Bytes the texts of every position hold outside the string objects
  // themselves (their capacity, not their length): what stays allocated
  // after a position is set to a shorter value or to null.
  int64_t HeldTextBytes() const { return FHeldBytes; }
  // The same for positions first..first+count-1.
  int64_t HeldTextBytes(int first, int count) const;
  // Positions first..first+count-1 whose texts hold more than keep bytes
  // become null and give their memory back; returns the bytes given back.
  int64_t ReleaseTexts(int first, int count, int64_t keep);
  // Bytes a text of that capacity holds outside its string object.
  static int64_t TextHeldBytes(size_t capacity);

private:
  void AssignText(size_t i, std::string_view value);
  void CountHeld();
  size_t Check(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= FKinds.size()) RaiseOutOfRange(index);
    return static_cast<size_t>(index);
  }
  [[noreturn]] void RaiseOutOfRange(int index) const;

  std::string FName;
  TFieldType FDataType = TFieldType::ftUnknown;
  TParamType FParamType = ptInput;
  std::vector<TParamValueKind> FKinds;
  std::vector<int64_t> FInts;
  std::vector<double> FFloats;
  std::vector<std::string> FTexts;
  int64_t FHeldBytes = 0;
};
