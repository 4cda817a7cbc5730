/*
 * Feeds argument lists to CommandLine and compares the parts it splits them into: the toolkit's
 * options with their values, the program's own arguments, and the names after "--". The first test
 * goes through a table of string lists. The second uses the argc/argv constructor and checks the
 * array meant for the application object pointer by pointer.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

namespace {

// Shows a list as one string for comparing. An empty list and a list of one empty string both give
// "", so a case cannot tell these two apart.
QString joined(const QStringList& list) { return list.join(QLatin1Char('|')); }

}  // namespace

// The toolkit's options (with one dash or two, their values, "NAME=VALUE")
// are set apart; everything after "--" is a name, whatever it looks like.
TEST(CommandLine, SetsTheToolkitsOptionsApartAndStopsAtTheSeparator) {
  // Edge cases in the table: "--help" after "-style" is taken as its value, "-platform" at the end
  // stands without one, "-styles" is no match for "-style", and only the first "--" separates.
  const struct {
    QStringList given;
    const char* toolkit;
    const char* arguments;
    bool separator;
    const char* names;
  } cases[] = {
      {{"clip.mp4", "--bogus"}, "", "clip.mp4|--bogus", false, ""},
      {{"-platform", "offscreen", "a.mp4"}, "-platform|offscreen", "a.mp4", false, ""},
      {{"--platform", "offscreen", "-h"}, "--platform|offscreen", "-h", false, ""},
      {{"-style=fusion", "-reverse", "x"}, "-style=fusion|-reverse", "x", false, ""},
      {{"-style", "--help"}, "-style|--help", "", false, ""},
      {{"-qwindowtitle", "T", "-widgetcount", "--x"}, "-qwindowtitle|T|-widgetcount", "--x", false, ""},
      {{"-reverse", "--", "-reverse", "-style=fusion", "--", "clip.mp4"},
       "-reverse",
       "",
       true,
       "-reverse|-style=fusion|--|clip.mp4"},
      {{"a.mp4", "--"}, "", "a.mp4", true, ""},
      {{"-", "", "-styles"}, "", "-||-styles", false, ""},
      {{"-platform"}, "-platform", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.given).toStdString());
    const platform::CommandLine line(c.given);
    EXPECT_EQ(joined(line.toolkitArguments()).toStdString(), c.toolkit);
    EXPECT_EQ(joined(line.arguments()).toStdString(), c.arguments);
    EXPECT_EQ(line.hasSeparator(), c.separator);
    EXPECT_EQ(joined(line.names()).toStdString(), c.names);
  }
}

// The application object gets the program's very bytes: its name and the
// toolkit's options, nothing after "--", and a null pointer at the end.
TEST(CommandLine, TheToolkitGetsOnlyItsOwnOptions) {
  std::vector<QByteArray> given{"razodev", "clip.mp4", "-platform", "offscreen", "-reverse",
                                "--",      "-style=fusion", "b.mp4"};
  std::vector<char*> argv;
  for (QByteArray& a : given) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The count is 8 and leaves out the closing null pointer. The pointers in argv lead into the
  // buffers of given, which must stay unchanged from here on.
  platform::CommandLine line(int(given.size()), argv.data());
  ASSERT_EQ(line.toolkitArgc(), 4);
  char** toolkit = line.toolkitArgv();
  // These compare addresses, not text, so a copy with equal characters would fail.
  EXPECT_EQ(toolkit[0], argv[0]);
  EXPECT_EQ(toolkit[1], argv[2]);
  EXPECT_EQ(toolkit[2], argv[3]);
  EXPECT_EQ(toolkit[3], argv[4]);
  EXPECT_EQ(toolkit[4], nullptr);
  EXPECT_EQ(joined(line.arguments()).toStdString(), "clip.mp4");
  EXPECT_EQ(joined(line.names()).toStdString(), "-style=fusion|b.mp4");
}
