#include "ConvertingViewCtrl.h"

#include "Vododeveda.h"

ConvertingViewCtrl::ConvertingViewCtrl(QObject* parent) : QObject(parent) {
  convertTaskManager = Vododeveda::createConvertTaskManager(this);
}

ConvertingViewCtrl::~ConvertingViewCtrl() {
  if (convertTaskManager) convertTaskManager->setDelegate(nullptr);
}
