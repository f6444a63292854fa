// The application layer that knows the database sides of a conversion.
#pragma once

#include <string>

#include "UConvertApp.h"

class TDBConvertApp : public TConvertApp {
public:
  // The object in the application-object slot as a TDBConvertApp; raises
  // "TDBConvertApp not create." when there is none.
  static TDBConvertApp* GetInstance();

  bool RunCmdLine() override;
  void GetSystemInfo(std::string& text) override;

  TDBLogonOption* GetSourceLogonOption() override { return nullptr; }
  TDBLogonOption* GetDestLogonOption() override { return nullptr; }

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

  // The part of kindText before (source) or after (destination) its first
  // "To"; empty when there is none.
  static std::string SourceCodeOf(const std::string& kindText);
  static std::string DestCodeOf(const std::string& kindText);

protected:
  TDBConvertApp() = default;

  virtual void InitSourceKind();
  virtual void InitDestKind();
  void CreateDataObjects() override;
  void FreeDataObjects() override;

  std::string FSourceKind;
  std::string FDestKind;
};
