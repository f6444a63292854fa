// A label that looks and acts like a link: blue, underlined, hand cursor.
// A click emits Clicked and, when Url is set, opens it through the modal
// interaction service.
#pragma once

#include <QLabel>

class TLinkLabel : public QLabel {
  Q_OBJECT
public:
  explicit TLinkLabel(const QString& text = QString(), QWidget* parent = nullptr);

  QString Url;

signals:
  void Clicked();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void Activate();
};
