/*
 * Tests the free helper functions together with AppPathConfiger, MaxLengthFormatter and OVCommon:
 * folders, file digests, thumbnails, fading windows, system power events, the text length limit
 * and menu styling. The power tests run on a fixture that puts a recording back end into the
 * shared SystemPower, so a test can script a refusal and read the calls back. Files go below the
 * test home folder. Shared settings a test touches, such as stored defaults and the log path, are
 * reset by that test itself.
 */
#include "AppPathConfiger.h"
#include "CommonUtilities.h"
#include "IM_Logger.h"
#include "MaxLengthFormatter.h"
#include "OVCommon.h"
#include "Paths.h"
#include "SystemPower.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <unistd.h>

// Being static, this helper does not clash with the one of the same name in another test file,
// even when both are linked into one program.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {
QString Q(const char* s) { return QString::fromUtf8(s); }

// Installs a recording power back end for the test.
class PowerTest : public ::testing::Test {
 protected:
  // The test keeps its own reference to the back end, so it can inspect the recorded calls while
  // SystemPower uses it.
  void SetUp() override {
    power = std::make_shared<platform::RecordingPowerBackend>();
    platform::SystemPower::share().setBackend(power);
  }
  // The order matters: the shared OVCommon may still hold a sleep lock taken from this test's back
  // end, so it is released before that back end is exchanged. A fresh recorder is then left in
  // place, so code that runs later still talks to a recorder.
  void TearDown() override {
    OVCommon::share().enablePowerSave(true);
    platform::SystemPower::share().setBackend(std::make_shared<platform::RecordingPowerBackend>());
  }
  std::shared_ptr<platform::RecordingPowerBackend> power;
};
}  // namespace

TEST(CommonUtilities, MakeSureFolderExist) {
  const QString base = testsupport::homeDir() + Q("/msfe");
  // An empty path is refused; an existing folder counts as success further down.
  EXPECT_FALSE(MakeSureFolderExist(QString()));
  EXPECT_TRUE(MakeSureFolderExist(base + Q("/a/b/c")));
  EXPECT_TRUE(QFileInfo(base + Q("/a/b/c")).isDir());
  EXPECT_TRUE(MakeSureFolderExist(base + Q("/a/b/c")));  // already there

  const QString file = base + Q("/file.txt");
  ASSERT_TRUE(testsupport::writeFile(file, "keep me"));
  // A file in the way is neither replaced nor changed, as the contents read back show, and a path
  // below a file cannot be created either.
  EXPECT_FALSE(MakeSureFolderExist(file));
  EXPECT_TRUE(QFileInfo(file).isFile());
  EXPECT_EQ(testsupport::readFile(file), QByteArray("keep me"));
  EXPECT_FALSE(MakeSureFolderExist(file + Q("/below")));
}

TEST(CommonUtilities, CpuNumberIsTheLogicalProcessorCount) {
  const int n = getCPUNumber();
  EXPECT_GE(n, 1);
  // sysconf counts the processors that are online now, so the function has to report these and not
  // the number installed.
  EXPECT_EQ(n, static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)));
}

TEST(CommonUtilities, InformationListLookups) {
  EXPECT_EQ(ValueForKeyInInfoPlist(Q("CFBundleIdentifier")).toString(), Q("com.zadovizo.razodev"));
  EXPECT_EQ(ValueForKeyInInfoPlist(Q("CFBundleDisplayName")).toString(), Q("Razodev"));
  EXPECT_FALSE(ValueForKeyInInfoPlist(QString()).isValid());
  EXPECT_FALSE(ValueForKeyInInfoPlist(Q("NoSuchKey")).isValid());
  EXPECT_FALSE(ValueForKeyInLocalizedInfoDictionary(QString()).isValid());
  EXPECT_FALSE(ValueForKeyInLocalizedInfoDictionary(Q("NoSuchKey")).isValid());
}

TEST_F(PowerTest, SystemEventsGoToThePowerBackEnd) {
  // The result is 0 when the back end accepted the event, -1 for an event the function does not
  // handle, and -2 when the back end refused.
  EXPECT_EQ(SendAppleEventToSystemProcess(kAEShutDown), 0);
  EXPECT_EQ(SendAppleEventToSystemProcess(kAESleep), 0);
  EXPECT_EQ(SendAppleEventToSystemProcess(FourCharEvent("quit")), -1);
  // The list has just two entries, so the "quit" event was turned down without reaching the back
  // end.
  EXPECT_EQ(power->calls(), (QStringList{Q("powerOff"), Q("suspend")}));

  power->setFailure(Q("not allowed"));
  EXPECT_EQ(SendAppleEventToSystemProcess(kAESleep), -2);
}

TEST_F(PowerTest, RefusedSystemEventIsLoggedWithTheReason) {
  // The result code carries no reason for a refusal, so the log is where it has to appear, along
  // with the name of the function.
  const QString log = testsupport::homeDir() + Q("/power.log");
  ASSERT_TRUE(IM_Logger::share().setLogFilePath(log));
  power->setFailure(Q("Shutting down is held off by \"Disc Burner\" (process 42, user 1000): Burning"));
  EXPECT_EQ(SendAppleEventToSystemProcess(kAEShutDown), -2);
  // The logger is shared by the process, so this test's path is taken off again before the file is
  // read.
  IM_Logger::share().setLogFilePath(QString());
  const QString text = QString::fromUtf8(testsupport::readFile(log));
  EXPECT_TRUE(text.contains(Q("SendAppleEventToSystemProcess"))) << text.toStdString();
  EXPECT_TRUE(text.contains(Q("held off by \"Disc Burner\""))) << text.toStdString();
}

TEST(CommonUtilities, Md5OfFiles) {
  const QString dir = testsupport::homeDir() + Q("/md5");
  const QString fox = dir + Q("/fox.txt");
  ASSERT_TRUE(testsupport::writeFile(fox, "The quick brown fox jumps over the lazy dog"));
  EXPECT_EQ(MD5String(fox), Q("9e107d9d372bb6826bd81d3542a419d6"));

  // A file larger than one read buffer, checked against md5sum.
  QByteArray big(300000, Qt::Uninitialized);
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  QRandomGenerator rng(42);
  for (char& c : big) c = static_cast<char>(rng.bounded(256));
  const QString bigFile = dir + Q("/big.bin");
  ASSERT_TRUE(testsupport::writeFile(bigFile, big));
  QByteArray out;
  ASSERT_EQ(testsupport::runProgram(Q("md5sum"), {bigFile}, &out), 0);
  // md5sum prints the 32 hex digits first and the file name after them. The next line fixes the
  // digits as lower case, which matters to callers that compare text.
  EXPECT_EQ(MD5String(bigFile), QString::fromLatin1(out.left(32)));
  EXPECT_EQ(MD5String(bigFile), MD5String(bigFile).toLower());

  const QString empty = dir + Q("/empty");
  ASSERT_TRUE(testsupport::writeFile(empty, QByteArray()));
  // An empty file gives null, just like a missing one, so callers cannot tell the two apart by
  // this answer.
  EXPECT_TRUE(MD5String(empty).isNull());
  EXPECT_TRUE(MD5String(dir + Q("/missing")).isNull());
  EXPECT_TRUE(MD5String(QString()).isNull());
  EXPECT_TRUE(MD5String(dir).isNull());  // a folder has no contents to digest
}

TEST(CommonUtilities, FadeWindowSwapsTwoWindows) {
  QWidget a, b;
  a.resize(100, 80);
  b.resize(100, 80);
  a.show();
  QElapsedTimer timer;
  timer.start();
  // The first argument fades in and the second fades out. The call returns only when the fade is
  // over, which is why the elapsed time and the final state can be checked right after it.
  fadeWindow(&b, &a);
  EXPECT_GE(timer.elapsed(), 400);
  EXPECT_FALSE(a.isVisible());
  EXPECT_TRUE(b.isVisible());
  // The hidden window gets its full opacity back too; otherwise it would be invisible the next
  // time it is shown.
  EXPECT_DOUBLE_EQ(a.windowOpacity(), 1.0);
  EXPECT_DOUBLE_EQ(b.windowOpacity(), 1.0);

  // Either side may be null: the other window is still handled, and with two nulls nothing
  // happens.
  fadeWindow(nullptr, &b);
  EXPECT_FALSE(b.isVisible());
  fadeWindow(nullptr, nullptr);
}

TEST(CommonUtilities, SubtitleLanguagesFromTheBundle) {
  const QStringList langs = externalSubtitleLanguages();
  ASSERT_FALSE(langs.isEmpty());
  EXPECT_EQ(langs.first(), Q("en"));
  // The codes the download settings offer are all there.
  for (const char* code : {"en", "de", "es-419", "es", "fr", "it", "ja", "nl", "pt"})
    EXPECT_TRUE(langs.contains(Q(code))) << code;
  QStringList unique = langs;
  // removeDuplicates() returns the number of entries it removed, so 0 means each code is listed
  // once. It works on a copy because it changes the list.
  EXPECT_EQ(unique.removeDuplicates(), 0);
  EXPECT_EQ(externalSubtitleLanguages(), langs);
}

TEST(CommonUtilities, ThumbnailIsFittedAndCentredOnBlack) {
  const QString dir = testsupport::homeDir() + Q("/thumbs");
  QDir().mkpath(dir);
  QImage wide(1000, 500, QImage::Format_RGB32);
  wide.fill(Qt::white);
  ASSERT_TRUE(wide.save(dir + Q("/wide.png")));

  // If a requested side is not positive, as in 0 x 0 or -1 x 50, the whole size falls back to 108
  // x 72, so the three cases give the same picture.
  for (const auto& size : {std::pair<double, double>{108, 72}, {0, 0}, {-1, 50}}) {
    const QImage t = getImageWithPicPath(dir + Q("/wide.png"), size.first, size.second);
    // The smaller of the two scales counts: 108 / 1000 = 0.108 against 72 / 500 = 0.144. The
    // height becomes 500 x 0.108 = 54, and (72 - 54) / 2 = 9 rows stay black on each side, so
    // white covers rows 9 to 62.
    ASSERT_EQ(t.size(), QSize(108, 72));
    // 108 x 54 drawn, 9 pixels of black above and below.
    for (int x : {0, 54, 107}) {
      EXPECT_EQ(t.pixelColor(x, 0), QColor(Qt::black));
      EXPECT_EQ(t.pixelColor(x, 8), QColor(Qt::black)) << x;
      EXPECT_EQ(t.pixelColor(x, 9), QColor(Qt::white)) << x;
      EXPECT_EQ(t.pixelColor(x, 62), QColor(Qt::white)) << x;
      EXPECT_EQ(t.pixelColor(x, 63), QColor(Qt::black)) << x;
      EXPECT_EQ(t.pixelColor(x, 71), QColor(Qt::black));
    }
  }

  // A small picture grows to fit: 10 x 10 into 100 x 50 gives 50 x 50 at x = 25.
  QImage small(10, 10, QImage::Format_RGB32);
  small.fill(Qt::red);
  ASSERT_TRUE(small.save(dir + Q("/small.png")));
  const QImage s = getImageWithPicPath(dir + Q("/small.png"), 100, 50);
  ASSERT_EQ(s.size(), QSize(100, 50));
  // The red square covers columns 25 to 74. These checks take the last black and first red column
  // on the left, then the last red and first black one on the right.
  EXPECT_EQ(s.pixelColor(24, 25), QColor(Qt::black));
  EXPECT_EQ(s.pixelColor(25, 25), QColor(Qt::red));
  EXPECT_EQ(s.pixelColor(74, 0), QColor(Qt::red));
  EXPECT_EQ(s.pixelColor(75, 25), QColor(Qt::black));

  // The extension promises a picture but the contents do not decode; the answer is a null image,
  // as for a missing file.
  ASSERT_TRUE(testsupport::writeFile(dir + Q("/not-a-picture.png"), "plain text"));
  EXPECT_TRUE(getImageWithPicPath(dir + Q("/not-a-picture.png"), 108, 72).isNull());
  EXPECT_TRUE(getImageWithPicPath(dir + Q("/missing.png"), 108, 72).isNull());
}

TEST(CommonUtilities, ButtonTitleColourAndSize) {
  QPushButton button(Q("Convert"));
  setBtnTitleColorWithSize(&button, QColor(10, 200, 30), 15);
  EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(10, 200, 30));
  EXPECT_EQ(button.font().pixelSize(), 15);
  // Only size and colour change; the family stays that of the application font.
  EXPECT_EQ(button.font().family(), QApplication::font().family());
  EXPECT_EQ(button.text(), Q("Convert"));
  setBtnTitleColorWithSize(nullptr, Qt::red, 12);  // no button, nothing happens
}

// --- Standard folders ------------------------------------------------------------------

TEST(AppPathConfiger, StandardFolders) {
  using platform::Paths;
  EXPECT_EQ(AppPathConfiger::defaultDAZSupportPath(), Paths::applicationSupport() + Q("/Razodev"));
  EXPECT_EQ(AppPathConfiger::defaultArtworkDirectory(), Paths::temporary() + Q("/Album Artwork"));
  EXPECT_EQ(AppPathConfiger::defaultPhotoSavePath(), testsupport::homeDir() + Q("/Pictures/Razodev"));
}

TEST(AppPathConfiger, GifFoldersComeFromTheDefaultsOrThePicturesFolder) {
  // The defaults are shared, so values left by something else are removed first; otherwise the
  // fallback paths would not be reached.
  auto& defaults = platform::UserDefaults::standard();
  defaults.removeObjectForKey(KGifPhotoExportDirectoryURL);
  defaults.removeObjectForKey(KGifPhotoImportDirectoryURL);

  const QString pictures = platform::Paths::pictures();
  const QString exportDefault = pictures + Q("/Razodev Photos/GIFS");
  EXPECT_EQ(AppPathConfiger::gifPhotoExportPath(), exportDefault);
  // Asking for the export path also creates the default folder. The import path is the pictures
  // folder itself.
  EXPECT_TRUE(QFileInfo(exportDefault).isDir());
  EXPECT_EQ(AppPathConfiger::gifPhotoImportPath(), pictures);

  AppPathConfiger::setGifPhotoExportPath(Q("/data/gifs out"));
  AppPathConfiger::setGifPhotoImportPath(Q("/data/gifs in"));
  // The key names speak of a URL, but what is stored is the plain path: the space is not encoded.
  EXPECT_EQ(defaults.stringForKey(KGifPhotoExportDirectoryURL), Q("/data/gifs out"));
  EXPECT_EQ(AppPathConfiger::gifPhotoExportPath(), Q("/data/gifs out"));
  EXPECT_EQ(AppPathConfiger::gifPhotoImportPath(), Q("/data/gifs in"));

  // An empty stored value falls back to the defaults again.
  AppPathConfiger::setGifPhotoExportPath(QString(""));
  EXPECT_EQ(AppPathConfiger::gifPhotoExportPath(), exportDefault);
  // Removed again so that later tests start from the fallback paths.
  defaults.removeObjectForKey(KGifPhotoExportDirectoryURL);
  defaults.removeObjectForKey(KGifPhotoImportDirectoryURL);
}

// --- Length formatter ----------------------------------------------------------------------

TEST(MaxLengthFormatter, LimitInUtf16Units) {
  MaxLengthFormatter f;
  // Until a limit is set it is the largest 32-bit int, so in practice any text is accepted.
  EXPECT_EQ(f.maximumLength(), 2147483647);
  EXPECT_TRUE(f.isPartialStringValid(QString(10000, QLatin1Char('x'))));

  // Zero is a real limit and does not mean "unlimited": just the empty text passes.
  f.setMaximumLength(0);
  EXPECT_TRUE(f.isPartialStringValid(QString()));
  EXPECT_FALSE(f.isPartialStringValid(Q("a")));

  f.setMaximumLength(3);
  // Length is counted in UTF-16 units, not in characters. Each é is one unit, so three of them
  // fit. U+1F600 takes a surrogate pair: "a" plus the emoji is 1 + 2 = 3 and passes, "ab" plus the
  // emoji is 4 and fails.
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"abc", true}, {"abcd", false}, {"\u00e9\u00e9\u00e9", true},
               {"a\U0001F600", true}, {"ab\U0001F600", false}};
  for (const auto& c : cases) {
    QString s = Q(c.text);
    int pos = 0;
    // Text over the limit is Invalid and not Intermediate, which is what makes a line edit refuse
    // the keystroke.
    EXPECT_EQ(f.validate(s, pos), c.ok ? QValidator::Acceptable : QValidator::Invalid) << c.text;
  }

  QVariant value;
  EXPECT_TRUE(f.getObjectValue(&value, Q("same")));
  EXPECT_EQ(value.toString(), Q("same"));
  EXPECT_EQ(f.stringForObjectValue(Q("same")), Q("same"));
}

TEST(MaxLengthFormatter, TextFieldStopsAtTheLimit) {
  QLineEdit edit;
  MaxLengthFormatter f;
  f.setMaximumLength(5);
  edit.setValidator(&f);
  edit.show();
  // The keys arrive one at a time: a to e are accepted, then f, g and h would each make six
  // characters and are dropped.
  QTest::keyClicks(&edit, Q("abcdefgh"));
  EXPECT_EQ(edit.text(), Q("abcde"));
  // The formatter is declared after the edit and so destroyed before it; detaching it first leaves
  // the edit without a pointer to an object that is gone.
  edit.setValidator(nullptr);
}

// --- Display sleep and menu styling ---------------------------------------------------------

TEST_F(PowerTest, DisplaySleepIsHeldOnceAndReleased) {
  OVCommon& common = OVCommon::share();
  common.enablePowerSave(true);  // nothing held: nothing happens
  EXPECT_TRUE(power->calls().isEmpty());

  // The second call finds a lock already held and takes no other, so one release is enough later.
  // nonSleepHandler() is nonzero exactly while the lock is held, and 0 otherwise.
  common.enablePowerSave(false);
  common.enablePowerSave(false);
  EXPECT_NE(common.nonSleepHandler(), 0u);
  EXPECT_EQ(power->heldCount(), 1);
  // This one is an ASSERT because first() on an empty list below would be undefined.
  ASSERT_EQ(power->calls().size(), 1);
  EXPECT_TRUE(power->calls().first().startsWith(Q("inhibit(idle|")));
  EXPECT_TRUE(power->calls().first().contains(Q("Player is in playback.")));

  common.enablePowerSave(true);
  EXPECT_EQ(common.nonSleepHandler(), 0u);
  EXPECT_EQ(power->heldCount(), 0);
}

TEST_F(PowerTest, FailedLockIsNotHeldAndTearDownReleases) {
  power->setFailure(Q("no logind"));
  // A refused lock has to leave the handle at 0; otherwise a later call would take it for held and
  // never try again.
  OVCommon::share().enablePowerSave(false);
  EXPECT_EQ(OVCommon::share().nonSleepHandler(), 0u);

  power->setFailure(QString());
  {
    // The shared object holds nothing at this point, so the one lock counted belongs to this local
    // object, and the drop to 0 after the block comes from its destructor.
    OVCommon own;
    own.enablePowerSave(false);
    EXPECT_EQ(power->heldCount(), 1);
  }
  EXPECT_EQ(power->heldCount(), 0);
}

TEST(OVCommon, MenuTitlesGetColourFontAndAlignment) {
  QMenu menu;
  QMenu* sub = menu.addMenu(Q("More"));
  menu.addAction(Q("One"));
  menu.addSeparator();
  menu.addAction(Q("Two"));
  Q_UNUSED(sub);
  QFont font = QApplication::font();
  font.setPixelSize(11);
  OVCommon::share().setMenu(&menu, QColor(1, 2, 3), font, Qt::AlignCenter);
  // QAction has no colour or alignment of its own, so these travel as dynamic properties, and code
  // that draws the titles has to read them under these exact names. Separators are skipped because
  // they have no title.
  for (QAction* a : menu.actions()) {
    if (a->isSeparator()) continue;
    EXPECT_EQ(a->property("titleColor").value<QColor>(), QColor(1, 2, 3));
    EXPECT_EQ(a->property("titleAlignment").toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(a->property("titleElideMode").toInt(), int(Qt::ElideRight));
    EXPECT_EQ(a->font().pixelSize(), 11);
  }
  EXPECT_EQ(menu.palette().color(QPalette::Text), QColor(1, 2, 3));

  // This overload takes no font. Calling it on the same menu replaces the earlier colour and
  // alignment.
  OVCommon::share().setMenu(&menu, Qt::red, Qt::AlignRight);
  EXPECT_EQ(menu.actions().last()->property("titleColor").value<QColor>(), QColor(Qt::red));
  EXPECT_EQ(menu.actions().last()->property("titleAlignment").toInt(), int(Qt::AlignRight));
}

TEST(OVCommon, AttributedStrings) {
  QFont font = QApplication::font();
  font.setPixelSize(13);
  const AttributedString s = OVCommon::share().attributedStringWithText(
      Q("Title"), font, Qt::blue, ParagraphStyle{Qt::AlignRight, Qt::ElideRight});
  EXPECT_EQ(s.text, Q("Title"));
  ASSERT_TRUE(s.attributes.font.has_value());
  EXPECT_EQ(s.attributes.font->pixelSize(), 13);
  EXPECT_EQ(*s.attributes.color, QColor(Qt::blue));
  EXPECT_EQ(s.attributes.paragraph->alignment, Qt::AlignRight);
  EXPECT_EQ(s.charFormat().foreground().color(), QColor(Qt::blue));

  // Attributes that are not given stay unset and are not filled with defaults, so whoever applies
  // the text can tell "not given" from a chosen value.
  const AttributedString plain = OVCommon::share().attributedStringWithText(Q("x"), Qt::green, std::nullopt);
  EXPECT_FALSE(plain.attributes.font.has_value());
  EXPECT_FALSE(plain.attributes.paragraph.has_value());

  const QColor c = OVCommon::share().CGColorCreateDeviceRGBFromNSColor(QColor::fromHsvF(0.5, 1, 1, 0.25));
  // QColor's comparison also looks at the colour model: an HSV colour differs from its own RGB
  // conversion, so equality here shows that the result is already RGB.
  EXPECT_EQ(c, c.toRgb()) << "not a device-RGB colour";
  EXPECT_NEAR(c.alphaF(), 0.25, 0.01);
  // rgb() leaves out the alpha, which the line before has checked with a tolerance, so here just
  // red, green and blue are compared.
  EXPECT_EQ(c.rgb(), QColor::fromHsvF(0.5, 1, 1).rgb());
}
