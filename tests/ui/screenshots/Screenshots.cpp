// Renders every form of the interface into a PNG of its own, for a look at
// them as a user sees them: scripts/screenshots.sh runs it under Xvfb.
//   tabulon_screenshots <folder>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "UMainForm.h"

namespace {

struct TForm {
  const char* Name;
  std::function<std::unique_ptr<QWidget>()> Make;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(".")) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  const std::vector<TForm> forms = {
      {"MainForm", [] { return std::make_unique<TMainForm>("Tabulon"); }},
  };
  int failed = 0;
  for (const TForm& f : forms) {
    std::unique_ptr<QWidget> w = f.Make();
    w->show();
    QApplication::processEvents();
    const QString file = folder.filePath(QString(f.Name) + ".png");
    if (!w->grab().save(file)) {
      std::fprintf(stderr, "cannot write %s\n", file.toLocal8Bit().constData());
      ++failed;
    } else {
      std::printf("%s\n", file.toLocal8Bit().constData());
    }
  }
  return failed == 0 ? 0 : 1;
}
