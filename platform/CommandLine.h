#pragma once
// A program's command line read before its application object exists. The
// toolkit's own options (Qt's: "-platform NAME", "-style=NAME", "-reverse",
// ...; with one dash or two) are set apart from the program's arguments, so
// that the program answers its own options (the help, an unknown option)
// without a display, and hands the application object nothing but the
// program's name and those options: what follows "--" is never an option,
// neither the program's nor the toolkit's.
//
//   int main(int argc, char** argv) {
//     platform::CommandLine line(argc, argv);
//     ... line.arguments(), line.names() ...
//     QApplication app(line.toolkitArgc(), line.toolkitArgv());

#include <QString>
#include <QStringList>

#include <vector>

namespace platform {

class CommandLine {
 public:
  // The process's arguments, argv[0] being the program.
  CommandLine(int argc, char** argv);
  // The arguments without the program's name (no argc/argv for the toolkit).
  explicit CommandLine(const QStringList& arguments);

  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // The toolkit's options with their values, in their order.
  const QStringList& toolkitArguments() const { return toolkit_; }
  // Every other argument before "--", in order (the program's options among them).
  const QStringList& arguments() const { return arguments_; }
  // Whether "--" was given, and what follows it.
  bool hasSeparator() const { return separator_; }
  const QStringList& names() const { return names_; }

  // For the application object: the program's name and the toolkit's
  // options. The count is kept here, since the toolkit keeps a reference to
  // it: this object must outlive the application object.
  int& toolkitArgc() { return toolkitArgc_; }
  char** toolkitArgv() { return toolkitArgv_.data(); }

  // Whether `argument` is one of the toolkit's options; `valueCount` says how
  // many arguments after it are its value (0 or 1).
  static bool isToolkitOption(const QString& argument, int* valueCount = nullptr);

 private:
  void read(const QStringList& arguments, char** argv);

  QStringList toolkit_;
  QStringList arguments_;
  QStringList names_;
  bool separator_ = false;
  int toolkitArgc_ = 0;
  std::vector<char*> toolkitArgv_;
};

}  // namespace platform
