#pragma once
// The converted list: the files a conversion list (Convert page) or edit list
// (Edit page) has finished, newest first, kept from one launch to the next in
// an archive. Its page hands it every finished task and gives it the page's
// count label and search field.
//
// Main thread only.

#include <QObject>
#include <memory>

class IM_ConvertTask;
class QLabel;
class QLineEdit;
class QWidget;

class ConverteredViewCtrl : public QObject {
  Q_OBJECT
 public:
  explicit ConverteredViewCtrl(QObject* parent = nullptr);
  ~ConverteredViewCtrl() override;

  // Makes this the Edit page's list (its own archive); before view().
  void setDisplayEditFinished();
  // The list's view; the first call loads the archive.
  QWidget* view();
  // The page's count label and search field; not owned.
  void setStateInfoLable(QLabel* label);
  void setSearchFeild(QLineEdit* field);
  // The page shows the list: the rows are refreshed.
  void startShowConvertedView();
  // A task that ended in the finished state: its output file is added.
  void addConvertedMediaTask(const std::shared_ptr<IM_ConvertTask>& task);
};
