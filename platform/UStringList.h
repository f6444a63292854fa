// An ordered list of texts, also used as a list of name=value pairs.
//
// Look-ups (IndexOf, IndexOfName, Values) ignore letter case unless
// CaseSensitive is set; Equals and Text compare and join exactly. A line
// without "=" has an empty name. Setting a value to the empty text removes
// the pair, as the name=value protocol of the option models expects.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TStringList {
public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> items) : FItems(items) {}
  explicit TStringList(std::vector<std::string> items) : FItems(std::move(items)) {}

  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }

  // Index errors raise Exception "List index out of bounds (i)".
  const std::string& operator[](int index) const { return FItems[CheckIndex(index)]; }
  std::string& operator[](int index) { return FItems[CheckIndex(index)]; }
  const std::string& Strings(int index) const { return (*this)[index]; }

  int Add(std::string_view s);
  void AddStrings(const TStringList& other);
  void Insert(int index, std::string_view s);  // index may equal Count()
  void Delete(int index);
  void Exchange(int a, int b);
  void Clear() { FItems.clear(); }

  // First position of s, or -1.
  int IndexOf(std::string_view s) const;
  bool Contains(std::string_view s) const { return IndexOf(s) >= 0; }

  // name=value access. The name is the text before the first "=".
  int IndexOfName(std::string_view name) const;
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  // The value of the first pair with this name, or the empty text.
  std::string Values(std::string_view name) const;
  // Replaces the value of the first pair with this name or appends a pair;
  // an empty value deletes the pair.
  void SetValue(std::string_view name, std::string_view value);
  void SetValueFromIndex(int index, std::string_view value);

  // The items each followed by CR LF; SetText splits at CR LF, CR or LF.
  std::string Text() const;
  void SetText(std::string_view text);
  // The items joined by sep (nothing quoted); SetDelimitedText splits at
  // every sep (an empty text gives an empty list).
  std::string Join(std::string_view sep) const;
  void SetDelimitedText(std::string_view text, char sep);

  // Sorts by CompareText (or exactly when CaseSensitive); stable.
  void Sort();

  // Same items, letter by letter.
  bool Equals(const TStringList& other) const { return FItems == other.FItems; }
  bool operator==(const TStringList& other) const { return Equals(other); }

  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value) { FCaseSensitive = value; }

  const std::vector<std::string>& Items() const { return FItems; }
  std::vector<std::string>::const_iterator begin() const { return FItems.begin(); }
  std::vector<std::string>::const_iterator end() const { return FItems.end(); }

private:
  size_t CheckIndex(int index) const;
  bool SameName(std::string_view a, std::string_view b) const;

  std::vector<std::string> FItems;
  bool FCaseSensitive = false;
};
