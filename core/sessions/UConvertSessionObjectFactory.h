// The generic session object factory: it knows how convert types are
// spelled, how sessions are loaded and which set and item-map classes each
// shape of session gets. A product's subclass registers its convert types
// and names its source, destination and page classes.
//
// Wizard pages come from makers that the interface layer registers by page
// kind (see UWizardPageMakers.h). Models that live in other layers and are
// not linked into every program (the folder choice, the table destination)
// come from makers registered by model kind, so a missing layer gives a
// clear error.
//
// Construction is two-phase: make a factory with CreateSessionObjectFactory<T>,
// which registers the convert types and the session-file settings.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "USessionFileSetting.h"
#include "USessionObjectFactory.h"
#include "UStringList.h"
#include "UWizardPageMakers.h"

class TConvertTypeOptions;
class TDestOptions;
class TDestSetChoiceOptions;
class TDestSetOptions;
class TFileDestTarget;
class TItemMapOptions;
class TItemMapSide;
class TSourceOptions;
class TSourceSetChoiceOptions;
class TSourceSetOptions;

// The models of other layers that the factory makes through registered
// makers.
enum class TSourceSetChoiceKind {
  Folder,  // TFolderChoiceOptions
};
enum class TDestOptionsKind {
  Table,  // TTableDestOptions
};
// The class name of a kind ("TFolderChoiceOptions", "TTableDestOptions"),
// for messages.
std::string ModelClassName(TSourceSetChoiceKind kind);
std::string ModelClassName(TDestOptionsKind kind);

class TConvertSessionObjectFactory : public TSessionObjectFactory {
public:
  TConvertSessionObjectFactory();
  ~TConvertSessionObjectFactory() override;

  // Extension with its dot = convert type (".ldr=TxtToTable").
  TStringList ConvertTypes;
  // Convert type -> its session-file setting.
  std::map<std::string, TSessionFileSetting> SessionFileSettings;

  bool IsSessionFile(const std::string& fileName) const override;
  std::unique_ptr<TConvertSession> NewSessionFromFile(const std::string& fileName) override;
  // A TLogConvertOutputer writing to logFileName.
  std::unique_ptr<TOutputer> NewSessionOutputer(const std::string& fileName, const std::string& logFileName) override;
  std::unique_ptr<TSessionExecutor> NewSessionExecutor(const std::string& fileName) override;

  virtual void RegisterConvertTypes() = 0;
  virtual void RegisterSessionFileSettings() = 0;
  virtual std::unique_ptr<TWizardPageObject> NewSourceSetDlg(const TConvertTypeOptions& options) = 0;
  virtual std::unique_ptr<TWizardPageObject> NewSetTargetSetDlg(const TConvertTypeOptions& options) = 0;
  virtual std::unique_ptr<TWizardPageObject> NewOpenSourceDlg(const TConvertTypeOptions& options) = 0;
  virtual std::unique_ptr<TWizardPageObject> NewSetTargetDlg(const TConvertTypeOptions& options) = 0;
  virtual std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& sourceType) = 0;
  virtual std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string& sourceType) = 0;
  // A file-format object for file destinations. [null]
  virtual std::unique_ptr<TFileDestTarget> NewDestFileFormat(const std::string& text);
  virtual std::unique_ptr<TDestOptions> NewDestOptions(const std::string& destType) = 0;
  // The three models only N-to-N sessions use.
  virtual std::unique_ptr<TDestSetChoiceOptions> NewDestSetChoiceOptions(const std::string& destType) = 0;
  virtual std::unique_ptr<TItemMapSide> NewSourceItemsOptions(const std::string& sourceType) = 0;
  virtual std::unique_ptr<TItemMapSide> NewDestItemsOptions(const std::string& destType) = 0;
  virtual std::unique_ptr<TWizardPageObject> NewDestDataViewer(const std::string& destType) = 0;

  // The registered setting, or three empty texts.
  TSessionFileSetting GetSessionFileSetting(const std::string& convertType) const;
  // The convert type registered for ext (letter case ignored), or empty.
  std::string GetConvertTypeOfExt(const std::string& ext) const;
  // "Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json" and "Rdf" (exactly).
  static bool IsFileSourceType(const std::string& sourceType);

  // A new session built from the options (which it then owns) with the
  // setting of their convert type.
  std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> options);
  std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& options);
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& options);
  std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions& options);
  // TItemMapDlg.
  std::unique_ptr<TWizardPageObject> NewItemMapDlg(const TConvertTypeOptions& options);
  // TPreviewSummaryDlg for the destination type "Table", else TSimpleSummaryDlg.
  std::unique_ptr<TWizardPageObject> NewSummaryDlg(const TConvertTypeOptions& options);
  // TOutputDlg for one-to-one options, else TOutputAllDlg.
  std::unique_ptr<TWizardPageObject> NewOutputDlg(const TConvertTypeOptions& options);

  // Makers of models that another layer supplies, by kind; a null maker
  // removes the registration.
  using TSourceSetChoiceMaker = std::function<std::unique_ptr<TSourceSetChoiceOptions>()>;
  using TDestOptionsMaker = std::function<std::unique_ptr<TDestOptions>()>;
  static void RegisterSourceSetChoiceMaker(TSourceSetChoiceKind kind, TSourceSetChoiceMaker maker);
  static void RegisterDestOptionsMaker(TDestOptionsKind kind, TDestOptionsMaker maker);

  // The second phase of construction.
  void Initialise();

protected:
  // The registered model; raises "No maker is registered for " + the kind's
  // class name + "." when there is none.
  static std::unique_ptr<TSourceSetChoiceOptions> MakeSourceSetChoice(TSourceSetChoiceKind kind);
  static std::unique_ptr<TDestOptions> MakeDestOptions(TDestOptionsKind kind);
  static std::unique_ptr<TWizardPageObject> MakePage(TWizardPageKind kind, const TConvertTypeOptions* options);

private:
  bool FInitialised = false;
};

template <class T>
std::unique_ptr<T> CreateSessionObjectFactory() {
  auto factory = std::make_unique<T>();
  factory->Initialise();
  return factory;
}

// The application-wide slot of the session object factory (not owned).
// GetSessionObjectFactory raises "The session object factory is not
// created." when it is empty.
TConvertSessionObjectFactory* GetSessionObjectFactory();
void SetSessionObjectFactory(TConvertSessionObjectFactory* factory);
