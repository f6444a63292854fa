// The small dialog that asks, before a one-file import, whether its source
// is a local "File" or comes from a "Url". The answer becomes the source
// store type of the convert-type options. Not a wizard page: no step list.
// The caller clears Confirmed, hides the format choice where it has none,
// runs Execute and reads GetSourceFrom when Confirmed is set; closing the
// dialog with its close box leaves Confirmed false.
#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class TConvertSession;
class TConvertTypeOptions;

class TSelectSourceFileTypeDlg : public QDialog {
  Q_OBJECT
public:
  explicit TSelectSourceFileTypeDlg(QWidget* parent = nullptr);

  // Not owned; set by LoadFromSession.
  TConvertTypeOptions* ConvertTypeOptions = nullptr;
  bool Confirmed = false;

  void HideFormatChoice();
  // "File" or "Url".
  QString GetSourceFrom() const;
  // Shows the dialog modally; Confirmed afterwards.
  bool Execute();
  // ConvertTypeOptions := the session's convert-type options.
  void LoadFromSession(TConvertSession& session);
  // Their SourceStoreType := GetSourceFrom.
  void SaveToSession();

  QFrame* Bevel1;
  QLabel* lbl2;
  QGroupBox* rgSourceFrom;
  QButtonGroup* SourceFromButtons;
  QGroupBox* rgSourceFormat;
  QButtonGroup* SourceFormatButtons;
  QPushButton* btnNext;

private:
  void btnNextClick();
};
