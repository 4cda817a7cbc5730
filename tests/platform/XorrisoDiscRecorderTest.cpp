/*
 * Tests how disc facts, burn progress and the burn command line are derived from and for xorriso,
 * then runs the tool itself. The first test feeds fixed output to the static parsing functions and
 * needs no drive. The second uses "stdio:" paths as pseudo-drives, reads the facts of a fresh one
 * and then starts a burn that must fail. Its status reports reach the test through a callback,
 * which shares a mutex, a list and two atomics with the test body.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <atomic>
#include <mutex>

#include "TestSupport.h"
#include "XorrisoDiscRecorder.h"

using platform::DiscBurnStatus;
using platform::DiscMediaFacts;
using platform::XorrisoDiscRecorder;

// What xorriso says of real drives: media state, writable blocks of a blank
// disc, the highest write speed ("Write speed H" when present).
TEST(XorrisoDiscRecorder, MediaFactsFromItsOutput) {
  struct Case {
    const char* output;
    DiscMediaFacts::State state;
    bool busy;
    qint64 freeBlocks;
    double speed;
  };
  // The first case lists several speeds and takes the one marked H; the second has no such line,
  // so its plain speed of 5540 is used. In the last, the drive is held by someone else: the state
  // is still NoMedia, and only the busy flag tells it from an empty tray.
  const Case cases[] = {
      {"Drive current: -outdev '/dev/sr0'\n"
       "Media current: DVD-R sequential recording\n"
       "Media status : is blank\n"
       "Media blocks : 0 readable , 2298496 writable , 2298496 overall\n"
       "Write speed  :  22160k , 16.0xD\n"
       "Write speed  :  11080k ,  8.0xD\n"
       "Write speed L:   5540k ,  4.0xD\n"
       "Write speed H:  22160k , 16.0xD\n",
       DiscMediaFacts::State::Blank, false, 2298496, 22160},
      {"Media current: DVD-ROM\nMedia status : is written , is closed\n"
       "Media blocks : 2190 readable , 0 writable , 2190 overall\nWrite speed  :   5540k ,  "
       "4.0xD\n",
       DiscMediaFacts::State::NotBlank, false, 0, 5540},
      {"Drive current: -outdev '/dev/sr0'\nMedia current: is not present\nMedia status : is not "
       "present\n",
       DiscMediaFacts::State::NoMedia, false, 0, 0},
      {"libburn : SORRY : Cannot open busy device '/dev/sr0'\n"
       "xorriso : FAILURE : Cannot acquire drive '/dev/sr0'\n",
       DiscMediaFacts::State::NoMedia, true, 0, 0},
  };
  for (const Case& c : cases) {
    const DiscMediaFacts f = XorrisoDiscRecorder::parseFacts(c.output);
    EXPECT_EQ(f.state, c.state) << c.output;
    EXPECT_EQ(f.busy, c.busy) << c.output;
    EXPECT_EQ(f.freeBlocks, c.freeBlocks) << c.output;
    EXPECT_DOUBLE_EQ(f.maximumWriteSpeed, c.speed) << c.output;
  }
  // The line also holds a 99% and a 50% for the buffers; the progress has to come from the written
  // and total sizes, 16 of 24, or about 0.67.
  EXPECT_DOUBLE_EQ(XorrisoDiscRecorder::parseProgress(
                       "xorriso : UPDATE :   16 of   24 MB written (fifo 99%) [buf  50%]   3.4x."),
                   16.0 / 24.0);
  // A negative result marks a line without progress, so it cannot be mistaken for a burn that
  // stands at 0.
  EXPECT_LT(XorrisoDiscRecorder::parseProgress("Beginning to write data track."), 0);
  // The image path contains a blank and stays one list element without quotes, as each element is
  // a separate argument.
  EXPECT_EQ(XorrisoDiscRecorder::burnArguments(QStringLiteral("/dev/sr0"),
                                               QStringLiteral("/a b.iso"), 5540),
            (QStringList{"-as", "cdrecord", "-v", "dev=/dev/sr0", "-dao", "speed=5540k", "-eject",
                         "/a b.iso"}));
  // A speed of 0 means no choice: the option is left out instead of being passed as "speed=0k".
  EXPECT_FALSE(
      XorrisoDiscRecorder::burnArguments(QStringLiteral("/dev/sr0"), QStringLiteral("/a.iso"), 0)
          .join(QLatin1Char(' '))
          .contains(QStringLiteral("speed=")));
}

// The real tool on file pseudo-drives: a fresh file is a blank disc, and a
// drive it cannot write fails with xorriso's own words.
TEST(XorrisoDiscRecorder, RealToolOnFileDrives) {
  const QString home = testsupport::homeDir();
  platform::OpticalDrive drive;
  drive.devicePath = QStringLiteral("stdio:") + home + QStringLiteral("/fresh.iso");
  XorrisoDiscRecorder recorder;
  const DiscMediaFacts blank = recorder.mediaFacts(drive);
  EXPECT_EQ(blank.state, DiscMediaFacts::State::Blank);
  EXPECT_GT(blank.freeBlocks, 0);

  testsupport::writeFile(home + QStringLiteral("/src/file.txt"), "data");
  const QString image = home + QStringLiteral("/image.iso");
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("genisoimage"),
                                    {QStringLiteral("-quiet"), QStringLiteral("-o"), image,
                                     home + QStringLiteral("/src")}),
            0);
  // The parent folder does not exist, so the tool cannot create the target and the burn has to end
  // in failure.
  drive.devicePath = QStringLiteral("stdio:") + home + QStringLiteral("/no such folder/disc.iso");
  std::mutex mutex;
  std::vector<DiscBurnStatus> reports;
  // The burn is finished only once its last report has been handed over:
  // while that report is being handed over it is not finished yet.
  std::atomic<platform::DiscBurn*> self{nullptr};
  // Holds -1 until the last report has looked at the burn, then 1 if it was already finished or 0
  // if not. The later check for 0 therefore also fails when the look never happened.
  std::atomic<int> finishedDuringLastReport{-1};
  // The callback captures locals by reference. The burn is declared after them and so is destroyed
  // before them, an order to keep when moving these lines.
  auto burn = recorder.burn(
      drive, image, 0,
      [&](const DiscBurnStatus& s) {
        if (s.state != DiscBurnStatus::State::Burning) {
          // The last report can arrive before burn() has returned and self has been set, so the
          // callback waits for the pointer, for at most 30 seconds.
          QDeadlineTimer deadline(30000);
          while (!self.load() && !deadline.hasExpired()) QThread::msleep(1);
          if (platform::DiscBurn* b = self.load()) finishedDuringLastReport = b->isFinished() ? 1 : 0;
        }
        std::lock_guard lock(mutex);
        reports.push_back(s);
      },
      nullptr);
  ASSERT_TRUE(burn);
  self = burn.get();
  ASSERT_TRUE(testsupport::waitFor([&] { return burn->isFinished(); }, 30000));
  EXPECT_EQ(finishedDuringLastReport.load(), 0);
  std::lock_guard lock(mutex);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().state, DiscBurnStatus::State::Failed);
  EXPECT_FALSE(reports.back().errorText.isEmpty());
  // Compares the whole text, so it depends on the wording of the installed xorriso.
  EXPECT_EQ(reports.back().errorText, QStringLiteral("Neither stdio-path nor its directory exist"));
}
