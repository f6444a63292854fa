/*
 * Tells the shared session machinery what this product converts: text, from one file or a folder's
 * set, into one table. The two register methods tie a session file's extension to a convert type,
 * and that type to its file settings. The New methods check the type name they are given, then
 * build the matching options or wizard page, or throw an exception that names the method. Requests
 * that belong to a set-into-set session throw whatever the type.
 */
#include "UTabulixSessionObjectFactory.h"

#include "ConvertFileUtils.h"
#include "UConvertTypeOptions.h"
#include "UDestOptions.h"
#include "UDestSetChoiceOptions.h"
#include "UItemMapSide.h"
#include "USourceSetChoiceOptions.h"
#include "USysUtils.h"
#include "UTxtSourceOptions.h"

namespace {
// Being noreturn, it lets callers that must return a unique_ptr end without a return statement.
// The operation is the caller's own method name and becomes part of the message.
[[noreturn]] void RaiseNToN(const char* operation) {
  throw Exception(std::string("TTabulixSessionObjectFactory.") + operation +
                  " Error: sessions of a set of sources into a set of destinations are not supported.");
}
}  // namespace

void TTabulixSessionObjectFactory::RegisterConvertTypes() {
  // The text after "=" is the key under which RegisterSessionFileSettings stores the type's
  // settings, so both spellings must agree.
  ConvertTypes.Add(".ldr=TxtToTable");
  ConvertTypes.Add(".ldm=TxtSetToTable");
}

void TTabulixSessionObjectFactory::RegisterSessionFileSettings() {
  SessionFileSettings["TxtToTable"] = {"Load File(*.ldr)|*.ldr", "ldr", "Load"};
  SessionFileSettings["TxtSetToTable"] = {"Load Files(*.ldm)|*.ldm", "ldm", "Load"};
}

std::unique_ptr<TWizardPageObject> TTabulixSessionObjectFactory::NewSourceSetDlg(const TConvertTypeOptions& options) {
  // The whole name is compared here, so a plain "Txt" throws: a single file has no folder to
  // choose.
  if (options.SourceType != "TxtSet")
    throw Exception("TTabulixSessionObjectFactory.NewSourceSetDlg Error: " + options.GetTypeDescription());
  TWizardPageRequest request(TWizardPageKind::OpenFolder);
  request.Options = &options;
  request.FileFilter = FolderFileFilter;
  return NewWizardPage(request);
}

std::unique_ptr<TWizardPageObject> TTabulixSessionObjectFactory::NewSetTargetSetDlg(const TConvertTypeOptions&) {
  RaiseNToN("NewSetTargetSetDlg");
}

std::unique_ptr<TWizardPageObject> TTabulixSessionObjectFactory::NewOpenSourceDlg(const TConvertTypeOptions& options) {
  // "Txt" and "TxtSet" both pass, so a folder session can also get this page.
  if (RemoveSetSuffix(options.SourceType) != "Txt")
    throw Exception("TTabulixSessionObjectFactory.NewOpenSourceDlg Error: " + options.GetTypeDescription());
  return MakePage(TWizardPageKind::OpenTxt, &options);
}

std::unique_ptr<TWizardPageObject> TTabulixSessionObjectFactory::NewSetTargetDlg(const TConvertTypeOptions& options) {
  if (RemoveSetSuffix(options.DestType) != "Table")
    throw Exception("TTabulixSessionObjectFactory.NewSetTargetDlg Error: " + options.GetTypeDescription());
  return MakePage(TWizardPageKind::SetTable, &options);
}

std::unique_ptr<TSourceOptions> TTabulixSessionObjectFactory::NewSourceOptions(const std::string& sourceType) {
  // No suffix is removed here: the caller must pass the type of a single source, and "TxtSet"
  // throws.
  if (sourceType != "Txt") throw Exception("TTabulixSessionObjectFactory.NewSourceOptions Error: " + sourceType);
  return NewModel<TTxtSourceOptions>();
}

std::unique_ptr<TSourceSetChoiceOptions> TTabulixSessionObjectFactory::NewSourceSetChoiceOptions(
    const std::string& sourceType) {
  // Although the result describes a set, the argument is the type of its items, "Txt" and not
  // "TxtSet".
  if (sourceType != "Txt")
    throw Exception("TTabulixSessionObjectFactory.NewSourceSetChoiceOptions Error: " + sourceType);
  return MakeSourceSetChoice(TSourceSetChoiceKind::Folder);
}

std::unique_ptr<TDestOptions> TTabulixSessionObjectFactory::NewDestOptions(const std::string& destType) {
  if (destType != "Table") throw Exception("TTabulixSessionObjectFactory.NewDestOptions Error: " + destType);
  return MakeDestOptions(TDestOptionsKind::Table);
}

std::unique_ptr<TDestSetChoiceOptions> TTabulixSessionObjectFactory::NewDestSetChoiceOptions(const std::string&) {
  RaiseNToN("NewDestSetChoiceOptions");
}

std::unique_ptr<TItemMapSide> TTabulixSessionObjectFactory::NewSourceItemsOptions(const std::string&) {
  RaiseNToN("NewSourceItemsOptions");
}

std::unique_ptr<TItemMapSide> TTabulixSessionObjectFactory::NewDestItemsOptions(const std::string&) {
  RaiseNToN("NewDestItemsOptions");
}

std::unique_ptr<TWizardPageObject> TTabulixSessionObjectFactory::NewDestDataViewer(const std::string& destType) {
  // The suffix is dropped for the test only; the request below carries destType as it was given.
  if (RemoveSetSuffix(destType) != "Table")
    throw Exception("TTabulixSessionObjectFactory.NewDestDataViewerError DestType: " + destType);
  TWizardPageRequest request(TWizardPageKind::TableDestDataViewer);
  request.DestType = destType;
  return NewWizardPage(request);
}
