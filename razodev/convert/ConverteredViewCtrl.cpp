#include "ConverteredViewCtrl.h"

#include <QWidget>

ConverteredViewCtrl::ConverteredViewCtrl(QObject* parent) : QObject(parent) {}
ConverteredViewCtrl::~ConverteredViewCtrl() = default;
void ConverteredViewCtrl::setDisplayEditFinished() {}
QWidget* ConverteredViewCtrl::view() { return nullptr; }
void ConverteredViewCtrl::setStateInfoLable(QLabel* label) { (void)label; }
void ConverteredViewCtrl::setSearchFeild(QLineEdit* field) { (void)field; }
void ConverteredViewCtrl::startShowConvertedView() {}
void ConverteredViewCtrl::addConvertedMediaTask(const std::shared_ptr<IM_ConvertTask>& task) {
  (void)task;
}
