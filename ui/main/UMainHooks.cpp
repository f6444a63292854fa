#include "UMainHooks.h"

TMainHooks::TRunWizard& TMainHooks::RunWizard() {
  static TRunWizard hook;
  return hook;
}

TMainHooks::TRunWizardWithSession& TMainHooks::RunWizardWithSession() {
  static TRunWizardWithSession hook;
  return hook;
}

std::function<bool(std::string&)>& TMainHooks::SelectSourceKind() {
  static std::function<bool(std::string&)> hook;
  return hook;
}

std::function<TQueryWindow*(QWidget*)>& TMainHooks::NewQueryWindow() {
  static std::function<TQueryWindow*(QWidget*)> hook;
  return hook;
}

std::function<void()>& TMainHooks::ShowBatchFileDialog() {
  static std::function<void()> hook;
  return hook;
}

TMainHooks::TShowTableStruct& TMainHooks::ShowTableStruct() {
  static TShowTableStruct hook;
  return hook;
}
