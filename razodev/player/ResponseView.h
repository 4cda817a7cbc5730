#pragma once
// A view that can refuse clicks: while canResponse is off, neither the view
// nor its subviews receive mouse events; they go to whatever lies behind
// it. On (the default), it behaves as any view.

#include <QWidget>

class ResponseView : public QWidget {
  Q_OBJECT

 public:
  explicit ResponseView(QWidget* parent = nullptr);
  ~ResponseView() override;

  bool canResponse() const { return canResponse_; }
  void setCanResponse(bool canResponse);

 private:
  bool canResponse_ = true;
};
