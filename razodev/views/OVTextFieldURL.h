#pragma once
// The warning box's third text line: a label that, when it has an address,
// opens it when a left click is released inside it, and then hides its
// window when asked to. The pointer shows a pointing hand over it.
// Addresses are opened through LinkOpener (http and https only); anything
// else opens nothing.

#include <QLabel>
#include <QString>

#include "WarningBoxParameter.h"

class OVTextFieldURL : public QLabel {
  Q_OBJECT

 public:
  explicit OVTextFieldURL(QWidget* parent = nullptr);

  // Takes the address (copied) from str_url_c and whether to close from
  // bClickURLtoClose. A null record clears both.
  void setParameter(const WarningBoxParameter* parameter);

  QString url() const { return url_; }
  bool isClickToClose() const { return isClickToClose_; }

  // Opens the address (nothing without one), then hides the window when
  // asked to: what a click on the line does.
  void openLink();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString url_;
  bool isClickToClose_ = false;
};
