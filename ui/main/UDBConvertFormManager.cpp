#include "UDBConvertFormManager.h"

#include <QCloseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "UAppSlots.h"
#include "UPaths.h"
#include "UMDIPager.h"
#include "UMainHooks.h"
#include "UQueryWindow.h"
#include "USysUtils.h"

namespace {

// The tab's form: holds the SQL window the hook makes.
class TQueryTabForm : public QWidget {
public:
  explicit TQueryTabForm(QWidget* tab) : QWidget(tab) {
    setObjectName("SqlForm");
    auto& make = MainHooks().NewQueryWindow;
    Window = make ? make(this) : nullptr;
    if (!Window) throw Exception("There is no SQL window.");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Window->Widget());
  }
  TQueryWindow* Window = nullptr;

protected:
  // The tab closes only when its SQL window agrees: a window running a
  // script is asked to stop and refuses.
  void closeEvent(QCloseEvent* event) override {
    if (Window->Widget()->close())
      event->accept();
    else
      event->ignore();
  }
};

TDBObjectFactory* QueryDatabase() {
  if (AppSlots().SourceDBObjectFactory) return AppSlots().SourceDBObjectFactory;
  return AppSlots().DestDBObjectFactory;
}

}  // namespace

TQueryWindow* TDBConvertFormManager::AddQueryForm(const std::string& caption) {
  TQueryTabForm* form = nullptr;
  if (!Pager()->AddForm(form, QString::fromStdString(" " + caption))) return nullptr;
  form->Window->SetConnection(QueryDatabase());
  form->Window->SetCatalogChangedHandler(FCatalogChanged);
  // A tab whose close waited for its script closes when the script has stopped.
  form->Window->SetCloseLaterHandler([pager = Pager(), tab = QPointer<QWidget>(form->parentWidget())] {
    if (tab) pager->CloseTabOf(tab);
  });
  form->show();
  return form->Window;
}

TQueryWindow* TDBConvertFormManager::NewQuery() { return AddQueryForm("Query"); }

TQueryWindow* TDBConvertFormManager::OpenSqlFile(const std::string& fileName) {
  TQueryWindow* window = AddQueryForm(ExtractFileName(fileName));
  if (window) window->LoadSqlFile(fileName);
  return window;
}

TQueryWindow* TDBConvertFormManager::OpenQuery(const std::string& sql) {
  TQueryWindow* window = AddQueryForm(sql);
  if (!window) return nullptr;
  window->SetSql(sql);
  window->RunSql();
  return window;
}
