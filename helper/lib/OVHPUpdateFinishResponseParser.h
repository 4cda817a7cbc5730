#pragma once
// The answer to "update finished" for a product download task. Reports
// uploadFinish at the end of the answer and when there is no answer.

#include <memory>

#include "OVHPWebResponseParser.h"

class OVHPDownloadTask;

class OVHPUpdateFinishResponseParser : public OVHPWebResponseParser {
 public:
  using OVHPWebResponseParser::OVHPWebResponseParser;

  // The task whose update the request reports; set by the one who asks.
  std::shared_ptr<OVHPDownloadTask> task() const { return task_; }
  void setTask(std::shared_ptr<OVHPDownloadTask> task) { task_ = std::move(task); }

  void endParseError() override;

 protected:
  void didEndDocument() override;

 private:
  std::shared_ptr<OVHPDownloadTask> task_;
};
