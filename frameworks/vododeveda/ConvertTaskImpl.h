#pragma once
// The inside of IM_ConvertTask, shared by the task and the manager's face.

#include "ConvertTaskCore.h"
#include "IM_ConvertTask.h"

#include <memory>

struct IM_ConvertTask::Impl {
  std::shared_ptr<ConvertTaskCore> core;
};
