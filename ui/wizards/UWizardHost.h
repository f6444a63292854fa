// The one window a wizard shows its pages in. Each page is a form of its own
// in the protocol (TWizardDlg); here they share a modal dialog with a stack
// of pages, so one page is visible at a time. The host's modal loop is the
// wizard's lifetime: it ends when the wizard's first page closes.
#pragma once

#include <QDialog>

class QStackedWidget;
class TWizardDlg;

class TWizardHost : public QDialog {
  Q_OBJECT
public:
  explicit TWizardHost(QWidget* parent = nullptr);

  // Puts page on the stack (the stack becomes its parent widget).
  void AddPage(TWizardDlg* page);
  // Takes page off the stack without destroying it.
  void RemovePage(TWizardDlg* page);
  // Makes page the visible one; the window's caption becomes the page's.
  void SetCurrent(TWizardDlg* page);
  TWizardDlg* Current() const;

  // Shows page as the first page and runs the modal loop until the wizard
  // ends (EndWizard). The first page decides when the wizard ends.
  void RunModal(TWizardDlg* firstPage);
  TWizardDlg* FirstPage() const { return FFirst; }
  // A page has closed; when it is the first page the wizard ends.
  void PageClosed(TWizardDlg* page);
  // Ends the modal loop and hides the window.
  void EndWizard();
  bool Ended() const { return FEnded; }

  QSize sizeHint() const override;

protected:
  // The close box closes the page shown, and through it the wizard.
  void closeEvent(QCloseEvent* event) override;
  // Esc: the page's Cancel.
  void reject() override;

private:
  QStackedWidget* FStack;
  TWizardDlg* FFirst = nullptr;
  bool FEnded = false;
};
