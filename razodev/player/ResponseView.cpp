#include "ResponseView.h"

ResponseView::ResponseView(QWidget* parent) : QWidget(parent) {}

ResponseView::~ResponseView() = default;

void ResponseView::setCanResponse(bool canResponse) {
  canResponse_ = canResponse;
  // Mouse events skip a transparent widget and its children alike.
  setAttribute(Qt::WA_TransparentForMouseEvents, !canResponse);
}
