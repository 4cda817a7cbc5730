#include "CommandLine.h"

#include <algorithm>

namespace platform {

namespace {

// The options the toolkit takes out of the command line (Qt's application
// objects and its X11 platform plugin), without their leading dash. Those
// with a value take the next argument; "NAME=VALUE" forms are listed apart.
const char* const kWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowtitle", "title", "qwindowicon", "icon", "session", "style", "stylesheet",
    "display", "name", "visual",
};
const char* const kFlags[] = {"reverse", "widgetcount", "testability", "nograb", "dograb"};
const char* const kAssigned[] = {"style=", "stylesheet=", "qmljsdebugger="};

}  // namespace

bool CommandLine::isToolkitOption(const QString& argument, int* valueCount) {
  if (valueCount) *valueCount = 0;
  // "-name" and "--name" alike, as the toolkit reads them.
  QStringView name(argument);
  if (name.startsWith(QLatin1String("--")))
    name = name.mid(2);
  else if (name.startsWith(QLatin1Char('-')))
    name = name.mid(1);
  else
    return false;
  if (name.isEmpty()) return false;
  for (const char* option : kWithValue) {
    if (name == QLatin1String(option)) {
      if (valueCount) *valueCount = 1;
      return true;
    }
  }
  for (const char* option : kFlags)
    if (name == QLatin1String(option)) return true;
  for (const char* option : kAssigned)
    if (name.startsWith(QLatin1String(option))) return true;
  return false;
}

CommandLine::CommandLine(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  read(arguments, argv);
}

CommandLine::CommandLine(const QStringList& arguments) { read(arguments, nullptr); }

void CommandLine::read(const QStringList& arguments, char** argv) {
  // argv[i + 1] is arguments[i]: the toolkit gets the very bytes it was given.
  if (argv) toolkitArgv_.push_back(argv[0]);
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments.at(i);
    if (a == QLatin1String("--")) {
      separator_ = true;
      names_ = arguments.mid(i + 1);
      break;
    }
    int values = 0;
    if (!isToolkitOption(a, &values)) {
      arguments_ << a;
      continue;
    }
    const qsizetype end = std::min(i + 1 + values, arguments.size());
    for (qsizetype j = i; j < end; ++j) {
      toolkit_ << arguments.at(j);
      if (argv) toolkitArgv_.push_back(argv[j + 1]);
    }
    i = end - 1;
  }
  toolkitArgc_ = int(toolkitArgv_.size());
  // The toolkit expects the list to end with a null pointer, as argv does.
  toolkitArgv_.push_back(nullptr);
}

}  // namespace platform
