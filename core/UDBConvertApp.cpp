/*
 * Splits the product's kind text at "To" into a source and a destination code. CreateDataObjects
 * does this through the two virtual Init methods, so both kind fields stay empty until it has run.
 */
#include "UDBConvertApp.h"

#include "USysUtils.h"

TDBConvertApp* TDBConvertApp::GetInstance() {
  auto* app = dynamic_cast<TDBConvertApp*>(Slot());
  // The cast gives null for an empty slot and for an application of another class alike.
  if (!app) throw Exception("TDBConvertApp not create.");
  return app;
}

std::string TDBConvertApp::SourceCodeOf(const std::string& kindText) {
  const size_t at = kindText.find("To");
  return at == std::string::npos ? std::string() : kindText.substr(0, at);
}

std::string TDBConvertApp::DestCodeOf(const std::string& kindText) {
  // "AToBToC" splits at index 1: source "A", destination "BToC".
  const size_t at = kindText.find("To");
  return at == std::string::npos ? std::string() : kindText.substr(at + 2);
}

void TDBConvertApp::InitSourceKind() { FSourceKind = SourceCodeOf(KindText()); }

void TDBConvertApp::InitDestKind() { FDestKind = DestCodeOf(KindText()); }

void TDBConvertApp::CreateDataObjects() {
  InitSourceKind();
  InitDestKind();
}

void TDBConvertApp::FreeDataObjects() {}

bool TDBConvertApp::RunCmdLine() { return TConvertApp::RunCmdLine(); }

void TDBConvertApp::GetSystemInfo(std::string& text) { TConvertApp::GetSystemInfo(text); }

void TDBConvertApp::GetSourceDBInfo(std::string& text) { text.clear(); }

void TDBConvertApp::GetDestDBInfo(std::string& text) { text.clear(); }
