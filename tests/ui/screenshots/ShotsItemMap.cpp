// The item-map page and the "Map Fields" dialog, filled from a folder of
// three text files mapped onto the tables of a scratch database.
#include "../ItemMapFixtures.h"
#include "ScreenshotRegistry.h"
#include "UItemMapDlg.h"
#include "UMapFieldsDlg.h"

namespace {

// The forms own the folder, the database and the session they show.
struct TItemMapShotData {
  TItemMapShotData() : Session(Env.NewSession()) {}
  TItemMapEnvironment Env;
  std::unique_ptr<TConvertSession> Session;
};

class TItemMapShot : public TItemMapDlg {
public:
  TItemMapShot() {
    Session = FData.Session.get();
    SetSteps({"Open Source Set", "Config Source", "Set Target Set", "Map Items", "Summary", "Convert Data"}, 3);
    LoadFromSession();
    resize(760, 420);
  }

private:
  TItemMapShotData FData;
};

class TMapFieldsShot : public TMapFieldsDlg {
public:
  TMapFieldsShot() {
    auto& set = dynamic_cast<TNItemSourceSetOptions&>(FData.Session->SourceSet());
    set.SelectItem(set.IndexOfItem("orders.csv"));
    FData.Session->DestSet().SelectItem({"orders", "orders"});
    SourceOptions = &set.CurrentSource();
    DestOptions = &FData.Session->DestSet().CurrentDest();
    LoadFieldMap("-1#id#id##0|0#Name###0|-1#born#born#yyyy-mm-dd#0");
  }

private:
  TItemMapShotData FData;
};

const TScreenshots shots({
    {"ItemMapDlg", [] { return std::unique_ptr<QWidget>(new TItemMapShot); }},
    {"MapFieldsDlg", [] { return std::unique_ptr<QWidget>(new TMapFieldsShot); }},
});

}  // namespace
