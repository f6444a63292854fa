// The application layer that knows the database sides of a conversion.
#pragma once

#include <memory>
#include <string>

#include "UAppSlots.h"
#include "UConvertApp.h"

class TDBObjectFactory;
class TDBConvertObjectFactory;

class TDBConvertApp : public TConvertApp {
public:
  // The object in the application-object slot as a TDBConvertApp; raises
  // "TDBConvertApp not create." when there is none.
  static TDBConvertApp* GetInstance();

  bool RunCmdLine() override;
  void GetSystemInfo(std::string& text) override;

  // The logon settings of a side's database, or nullptr without one.
  TDBLogonOption* GetSourceLogonOption() override;
  TDBLogonOption* GetDestLogonOption() override;

  TDBObjectFactory* SourceDBObjectFactory() const { return FSourceDBObjectFactory.get(); }
  TDBObjectFactory* DestDBObjectFactory() const;
  TDBConvertObjectFactory* SourceConvertObjectFactory() const { return FSourceConvertObjectFactory.get(); }
  TDBConvertObjectFactory* DestConvertObjectFactory() const { return FDestConvertObjectFactory.get(); }

  // "DB Type: " + kind + CR LF + "Version: " + server version for a side
  // whose connection is connected; otherwise the empty text.
  void GetSourceDBInfo(std::string& text);
  void GetDestDBInfo(std::string& text);

  virtual std::string GetSourceKind() { return FSourceKind; }
  virtual std::string GetDestKind() { return FDestKind; }
  // Both sides share one database object factory.
  virtual bool IsSameSourceAndDest() { return false; }

  // The product's kind text: source code + "To" + destination code.
  virtual std::string KindText() const = 0;

  // The display name of a kind from a kind text's code: short code to kind
  // code to display name; a code missing from a table passes through.
  static std::string KindOfCode(const std::string& code);
  // The part of kindText before (source) or after (destination) its first
  // "To"; empty when there is none.
  static std::string SourceCodeOf(const std::string& kindText);
  static std::string DestCodeOf(const std::string& kindText);

protected:
  TDBConvertApp();
  ~TDBConvertApp() override;

  virtual void InitSourceKind();
  virtual void InitDestKind();
  void CreateDataObjects() override;
  void FreeDataObjects() override;
  // A new factory for the side's kind, or none when the kind is empty.
  virtual std::unique_ptr<TDBObjectFactory> CreateSourceDBObjectFactory();
  virtual std::unique_ptr<TDBObjectFactory> CreateDestDBObjectFactory();

  std::string FSourceKind;
  std::string FDestKind;
  std::unique_ptr<TDBObjectFactory> FSourceDBObjectFactory;
  // Unset when both sides share the source factory.
  std::unique_ptr<TDBObjectFactory> FDestDBObjectFactory;
  bool FSharedFactory = false;
  std::unique_ptr<TDBConvertObjectFactory> FSourceConvertObjectFactory;
  std::unique_ptr<TDBConvertObjectFactory> FDestConvertObjectFactory;
};
