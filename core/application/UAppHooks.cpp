#include "UAppHooks.h"

std::function<void()>& TAppHooks::RunInterface() {
  static std::function<void()> hook;
  return hook;
}

std::function<void(const std::string&)>& TAppHooks::ShowExceptionReport() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

std::function<void()>& TAppHooks::StartErrorLog() {
  static std::function<void()> hook;
  return hook;
}

std::function<void()>& TAppHooks::StopErrorLog() {
  static std::function<void()> hook;
  return hook;
}

std::function<void()>& TAppHooks::ClearErrorLog() {
  static std::function<void()> hook;
  return hook;
}

std::function<void(const std::string&)>& TAppHooks::ShowReportIfError() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

std::function<void()>& TAppHooks::ProcessMessages() {
  static std::function<void()> hook;
  return hook;
}

std::function<bool(const std::string&)>& TAppHooks::ConfirmYesNo() {
  static std::function<bool(const std::string&)> hook;
  return hook;
}

std::function<bool(TTaskSession*)>& TAppHooks::SaveSession() {
  static std::function<bool(TTaskSession*)> hook;
  return hook;
}

std::function<bool(TTaskSession*)>& TAppHooks::AskSaveChangedSession() {
  static std::function<bool(TTaskSession*)> hook;
  return hook;
}

std::function<void()>& TAppHooks::ShowBatchFileDialog() {
  static std::function<void()> hook;
  return hook;
}
