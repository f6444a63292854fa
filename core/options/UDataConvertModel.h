// The option model protocol: a group of session settings that saves itself
// into one INI section of the session file, loads itself from it, compares
// itself with another model of its class, refreshes derived state and
// describes itself for the debug log.
//
// Conventions of every model: each SaveToFile / LoadFromFile opens its own
// INI object on the session file and writes the file before it returns;
// integers are decimal text read with a default when the key is missing or
// empty, and any other text that is not a whole number in the key's range
// stops the load with an error naming the key (ReadIntegerKey);
// booleans are written "1"/"0" and read true only when the value begins with
// "1" (default when missing or empty); texts are read with a default, as a
// rule empty; Equals compares texts exactly.
//
// Models whose construction calls virtual operations do that work in
// AfterConstruction: make them with NewModel<T> (two-phase construction, so
// that the subclasses' overrides run).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class TIniFile;

class TDataConvertModel {
public:
  TDataConvertModel() = default;
  virtual ~TDataConvertModel() = default;
  TDataConvertModel(const TDataConvertModel&) = delete;
  TDataConvertModel& operator=(const TDataConvertModel&) = delete;

  virtual void SaveToFile(const std::string& fileName, const std::string& section) = 0;
  virtual void LoadFromFile(const std::string& fileName, const std::string& section) = 0;
  // True when other holds the same persisted values. A model of another
  // class is never equal.
  virtual bool Equals(const TDataConvertModel& other) const = 0;
  // Re-derives state that depends on the loaded values. [nothing]
  virtual void Refresh() {}
  // "DataConvertModel class " + the class name.
  virtual std::string Describe() const;

  // The second phase of construction; NewModel calls it once.
  virtual void AfterConstruction() {}

  // The integer stored under key: def when the key is missing or its value
  // is empty (blanks only). Any other value must be a whole number from lo
  // to hi; otherwise raises "Session file \"<file>\": \"<key>\" is
  // \"<value>\", but it must be " + accepted + "." (accepted defaults to "a
  // whole number from <lo> to <hi>").
  static int64_t ReadIntegerKey(const TIniFile& ini, const std::string& section, const std::string& key, int64_t def,
                                int64_t lo, int64_t hi, const std::string& accepted = {});
  // The same check for one value of key read from fileName in another way
  // (an entry of a list).
  static int64_t CheckIntegerValue(const std::string& fileName, const std::string& key, const std::string& value,
                                   int64_t lo, int64_t hi, const std::string& accepted = {});
};

template <class T, class... TArgs>
std::unique_ptr<T> NewModel(TArgs&&... args) {
  auto model = std::make_unique<T>(std::forward<TArgs>(args)...);
  model->AfterConstruction();
  return model;
}
