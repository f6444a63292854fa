// Forms inside the tabs of a page control: AddForm creates a form in a new
// tab, and the tabs get a popup menu to close and rename them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <utility>

class QAction;
class QMenu;
class QTabWidget;
class QWidget;
class TTabRenameDlg;

class TMDIPager : public QObject {
  Q_OBJECT
public:
  // The support address named by the form-creation error message.
  static constexpr const char* SupportMailAddress = "support@tabulon.example";

  TMDIPager(QWidget* ownerForm, QTabWidget* pageControl);
  ~TMDIPager() override;

  // Adds a tab named "TabSheet" + its index, captioned caption without
  // leading and trailing blanks and control characters; creates the form
  // with the tab as its parent (TForm(tab, args...)), fills the tab with it
  // and makes the tab active. form is the new form, or null when creating it
  // failed: then the message box "System Error" says so, the exception goes
  // no further and a tab already added stays.
  template <class TForm, class... A>
  bool AddForm(TForm*& form, const QString& caption, A&&... args) {
    form = nullptr;
    try {
      QWidget* tab = NewTab(caption);
      form = new TForm(tab, std::forward<A>(args)...);
      DockForm(tab, form);
      return true;
    } catch (...) {
      form = nullptr;
      ReportFormCreateError();
      return false;
    }
  }

  // The page control's context popup at pos (in the tab bar's coordinates):
  // the tab there is remembered and made active, and the popup menu opens on
  // it. Where no tab lies, no tab is remembered and no menu opens.
  void ContextPopup(const QPoint& pos);
  // "Close": frees the remembered tab and the form inside it, unless the
  // form refuses to close (a form busy running keeps its tab).
  void CloseTab();
  // Closes the tab of that index the same way; true when it is gone.
  bool CloseTabAt(int index);
  // Closes the tab that holds widget the same way; false when no tab holds
  // it or its form refuses.
  bool CloseTabOf(QWidget* widget);
  // "Rename": the rename dialog with the remembered tab's caption; a new
  // name that is not blank becomes the caption as entered.
  void RenameTab();

  int PopupTabIndex() const { return FPopupIndex; }
  QMenu* PopupMenu() const { return FPopupMenu; }
  QAction* CloseItem() const { return FCloseItem; }
  QAction* RenameItem() const { return FRenameItem; }
  TTabRenameDlg* RenameDlg() const { return FRenameDlg.get(); }

private:
  QWidget* NewTab(const QString& caption);
  void DockForm(QWidget* tab, QWidget* form);
  void ReportFormCreateError();

  QWidget* FOwnerForm;
  QPointer<QTabWidget> FPageControl;
  QMenu* FPopupMenu;
  QAction* FCloseItem;
  QAction* FRenameItem;
  std::unique_ptr<TTabRenameDlg> FRenameDlg;
  int FPopupIndex = -1;
};
