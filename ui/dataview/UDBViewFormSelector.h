// Which pages the field edit window shows: the selector makes them in the
// window's page control and stores the current page's value.
#pragma once

#include <QString>
#include <utility>
#include <vector>

class QTabWidget;
class TDBViewForm;
class TFieldDataLink;

class TDBViewFormSelector {
public:
  virtual ~TDBViewFormSelector() = default;
  virtual int Reserved() const { return 0; }
  // Makes the pages in the page control and selects the first one.
  virtual void CreatePages() = 0;
  virtual void RefreshPages() {}
  // The current page's value goes into the field when the page changed it.
  virtual void SaveCurrentPage();

  void SetPageControl(QTabWidget* pages) { FPageControl = pages; }
  QTabWidget* PageControl() const { return FPageControl; }
  void SetDataLink(TFieldDataLink* link) { FDataLink = link; }
  TFieldDataLink* DataLink() const { return FDataLink; }
  // The page shown (null before CreatePages).
  TDBViewForm* CurrentPage() const;
  const std::vector<std::pair<QString, TDBViewForm*>>& Pages() const { return FPages; }

protected:
  void AddPage(TDBViewForm* page);

  QTabWidget* FPageControl = nullptr;
  std::vector<std::pair<QString, TDBViewForm*>> FPages;
  TFieldDataLink* FDataLink = nullptr;
};

class TStringDBViewFormSelector : public TDBViewFormSelector {
public:
  void CreatePages() override;  // one "Text" page
};

class TDateDBViewFormSelector : public TDBViewFormSelector {
public:
  void CreatePages() override;  // one "DateTime" page
};
