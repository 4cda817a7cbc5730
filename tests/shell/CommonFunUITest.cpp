/*
 * Exercises the CommonFunUI helpers: bundle values and menu translation, opening URLs and files,
 * finding free file names, collecting files by type, centring windows, styled text and formatting.
 * Three fixtures supply the surroundings these helpers read or act on. One gives each test a
 * scratch folder, one points the resource and language variables at a French bundle and reloads
 * it, and one installs a recorder as the workspace opener so that a test can read back what was
 * asked for. The last two change state shared by the whole process and undo it in TearDown.
 */
#include "Bundle.h"
#include "CommonFunUI.h"
#include "Paths.h"
#include "TestSupport.h"
#include "Workspace.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>

// googletest finds PrintTo by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one, and not in the unnamed namespace below. It makes failed comparisons
// print readable text.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using testsupport::EnvGuard;

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }


// A folder of its own for each test.
class CommonFunUIFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString path(const char* rel) const { return dir.path() + QLatin1Char('/') + Q(rel); }
  // An ASSERT in a helper returns only from the helper: a failed write marks the test as failed,
  // but the test body runs on.
  void touch(const char* rel) const { ASSERT_TRUE(testsupport::writeFile(path(rel), "x")); }
  // Results are compared relative to the scratch folder, because its random name differs from run
  // to run.
  QString rel(const QString& p) const { return QDir(dir.path()).relativeFilePath(p); }
  QStringList rels(const QStringList& ps) const {
    QStringList out;
    for (const QString& p : ps) out << rel(p);
    return out;
  }
  // The XXXXXX is replaced by random characters, and the folder with its contents is removed when
  // the fixture object is destroyed. googletest builds a new fixture object for each test, so
  // files of one test never show up in another.
  QTemporaryDir dir{testsupport::homeDir() + Q("/cfui-XXXXXX")};
};

// Resources with a French localisation, made for one test and removed after it.
class LocalizedBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(res.isValid());
    // This has to be read before RAZODEV_RESOURCES is changed and the bundle reloaded, since
    // afterwards the bundle is meant to answer with the folder made here.
    const QString original = platform::Bundle::main().resourcePath();
    ASSERT_FALSE(original.isEmpty());
    ASSERT_TRUE(QFile::copy(original + Q("/Info.plist"), res.path() + Q("/Info.plist")));
    ASSERT_TRUE(testsupport::writeFile(res.path() + Q("/en.lproj/Localizable.strings"), "\"x\" = \"x\";\n"));
    // The literal for "Récent" is split after \xa9 because a hex escape swallows every hex digit
    // that follows, and the c and e of "cent" are hex digits.
    ASSERT_TRUE(testsupport::writeFile(res.path() + Q("/fr.lproj/Localizable.strings"),
                                       "\"File\" = \"Fichier\";\n\"Open\" = \"Ouvrir\";\n"
                                       "\"Recent\" = \"R\xc3\xa9" "cent\";\n\"Clear\" = \"Effacer\";\n"));
    ASSERT_TRUE(testsupport::writeFile(res.path() + Q("/fr.lproj/InfoPlist.strings"),
                                       "\"PID\" = \" 1730 \";\n\"HomePageURL\" = \"https://fr.example.org/\";\n"));
    ::setenv("RAZODEV_RESOURCES", QFile::encodeName(res.path()).constData(), 1);
    ::setenv("LANGUAGE", "fr", 1);
    // The bundle is the shared main one, so the new variables are followed by an explicit reload
    // before a test queries it.
    platform::Bundle::main().reload();
  }
  // The guards are destroyed before the reload so that the bundle is read again under the restored
  // environment. Left to the normal member destruction, they would go only after TearDown, and the
  // shared bundle would keep the French values for later tests.
  void TearDown() override {
    resources.reset();
    language.reset();
    platform::Bundle::main().reload();
  }
  QTemporaryDir res;
  // Both guards are built with the fixture, before SetUp changes the variables. They are optionals
  // so that TearDown can end them at a chosen moment.
  std::optional<EnvGuard> resources{std::in_place, "RAZODEV_RESOURCES"};
  std::optional<EnvGuard> language{std::in_place, "LANGUAGE"};
};

// Installs a recorder as the process-wide opener. The fixture shares ownership of it through rec,
// so the test can set its answer and read its lists while the workspace uses it.
class CommonFunUIOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    rec = std::make_shared<platform::Workspace::RecordingOpener>();
    platform::Workspace::setOpener(rec);
  }
  // Takes the recorder out again so that later tests do not run with this one's opener.
  void TearDown() override { platform::Workspace::setOpener(nullptr); }
  std::shared_ptr<platform::Workspace::RecordingOpener> rec;
};

}  // namespace

// --- Bundle and language --------------------------------------------------------------

TEST(CommonFunUI, BundleInformation) {
  EXPECT_EQ(CommonFunUI::bundleDisplayName(), Q("Razodev"));
  EXPECT_EQ(CommonFunUI::bundleForKey(Q("CFBundleIdentifier")).toString(), Q("com.zadovizo.razodev"));
  EXPECT_EQ(CommonFunUI::mainBundleInfoForKey(Q("CFBundleIdentifier")).toString(), Q("com.zadovizo.razodev"));
  // An unknown key gives an invalid value, which callers can tell apart from a key whose value is
  // empty.
  EXPECT_FALSE(CommonFunUI::mainBundleInfoForKey(Q("NoSuchKey")).isValid());
  EXPECT_FALSE(CommonFunUI::isCpc());  // the product id is not 1730
}

TEST_F(LocalizedBundle, LocalisedValuesLanguageAndMenus) {
  EXPECT_EQ(CommonFunUI::localLanguage(), Q("fr"));
  EXPECT_TRUE(CommonFunUI::isCpc());  // " 1730 " once trimmed
  EXPECT_EQ(CommonFunUI::mainBundleInfoForKey(Q("HomePageURL")).toString(), Q("https://fr.example.org/"));
  // The French InfoPlist.strings has no CFBundleDisplayName, so this value comes from the copied
  // Info.plist: localised values win key by key and do not replace the whole list.
  EXPECT_EQ(CommonFunUI::mainBundleInfoForKey(Q("CFBundleDisplayName")).toString(), Q("Razodev"));

  QMenu menu(Q("File"));
  menu.addAction(Q("Open"));
  menu.addSeparator();
  menu.addAction(Q("Untranslated"));
  QMenu* recent = menu.addMenu(Q("Recent"));
  recent->addAction(Q("Clear"));

  // With false only the menu's own level is translated: its title and its items, including the
  // title of the submenu, but not the items inside the submenu.
  CommonFunUI::localizeMenu(&menu, false);
  EXPECT_EQ(menu.title(), Q("Fichier"));
  EXPECT_EQ(menu.actions().at(0)->text(), Q("Ouvrir"));
  EXPECT_TRUE(menu.actions().at(1)->isSeparator());
  // A text without an entry in the strings file stays as it is.
  EXPECT_EQ(menu.actions().at(2)->text(), Q("Untranslated"));
  EXPECT_EQ(recent->title(), Q("R\u00e9cent"));  // the item's title is the submenu's
  EXPECT_EQ(recent->actions().at(0)->text(), Q("Clear"));

  // The second argument turns on the descent into submenus. The first level is already French
  // here, and "Fichier" or "Ouvrir" have no entries of their own, so running it twice does no
  // harm.
  CommonFunUI::localizeMenu(&menu, true);
  EXPECT_EQ(recent->actions().at(0)->text(), Q("Effacer"));
  // A null menu is accepted; the line passes by returning.
  CommonFunUI::localizeMenu(nullptr, true);
}

// --- Opening things ---------------------------------------------------------------------

TEST_F(CommonFunUIOpen, OpenUrlEncodesTheTextAndAnswersTheWorkspacesResult) {
  // The text goes in unencoded. The space becomes %20 and é its two UTF-8 bytes %C3%A9, while the
  // separators ?, = and & keep their meaning and are not encoded.
  EXPECT_TRUE(CommonFunUI::openURL(Q("https://example.org/a b/\u00e9t\u00e9?q=1&r=x y")));
  ASSERT_EQ(rec->openedUrls().size(), 1);
  EXPECT_EQ(rec->openedUrls().first().toString(QUrl::FullyEncoded),
            Q("https://example.org/a%20b/%C3%A9t%C3%A9?q=1&r=x%20y"));

  // From here the recorder reports failure, which openURL has to hand on to its caller.
  rec->setOpenResult(false);
  EXPECT_FALSE(CommonFunUI::openURL(Q("https://example.org/")));

  // Clearing first makes the last check meaningful: with an empty list, any entry could only come
  // from the call with the empty text.
  rec->clear();
  EXPECT_FALSE(CommonFunUI::openURL(QString()));
  EXPECT_TRUE(rec->openedUrls().isEmpty());
}

TEST_F(CommonFunUIOpen, OpenBundleAddresses) {
  EXPECT_TRUE(CommonFunUI::openMainBundleURLForKey(Q("SupportURL")));
  ASSERT_EQ(rec->openedUrls().size(), 1);
  EXPECT_EQ(rec->openedUrls().first(), QUrl(Q("https://www.zadovizo.example/support/")));
  EXPECT_FALSE(CommonFunUI::openMainBundleURLForKey(Q("NoSuchURLKey")));
  EXPECT_FALSE(CommonFunUI::openMainBundleURLForKey(Q("AnalyticsServiceURL")));  // empty value
  // Still one entry, the support address: a missing key and an empty value are both turned down
  // before the opener is asked.
  EXPECT_EQ(rec->openedUrls().size(), 1);
}

TEST_F(CommonFunUIOpen, ShowFilesAndFolders) {
  const QString dir = testsupport::homeDir() + Q("/shown");
  const QString a = dir + Q("/a.mp4"), b = dir + Q("/b.mp4");
  ASSERT_TRUE(testsupport::writeFile(a, "a"));
  ASSERT_TRUE(testsupport::writeFile(b, "b"));

  // Each call adds one entry to shownItems, whatever number of files it carries, so the two calls
  // give two entries; a single file travels as a list of one.
  CommonFunUI::showFileInFinder(a);
  CommonFunUI::showFileInFinders({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
  ASSERT_EQ(rec->shownItems().size(), 2);
  EXPECT_EQ(rec->shownItems()[0], QList<QUrl>{QUrl::fromLocalFile(a)});
  // The extra parentheses are needed because the preprocessor does not treat braces as grouping
  // and would split the macro's arguments at the comma in the list.
  EXPECT_EQ(rec->shownItems()[1], (QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));

  // A folder is opened as a file URL and so lands in openedUrls, not in shownItems.
  CommonFunUI::showDirectoryInFinder(dir);
  ASSERT_EQ(rec->openedUrls().size(), 1);
  EXPECT_EQ(rec->openedUrls()[0], QUrl::fromLocalFile(dir));
}

// --- Files and folders -----------------------------------------------------------------

TEST_F(CommonFunUIFiles, CreateAndDelete) {
  // Missing parents are created too, and a folder that already exists counts as success; only the
  // plain file at x/file further down makes the call fail.
  EXPECT_TRUE(CommonFunUI::createDir(path("x/y/z")));
  EXPECT_TRUE(QFileInfo(path("x/y/z")).isDir());
  EXPECT_TRUE(CommonFunUI::createDir(path("x/y/z")));
  touch("x/file");
  EXPECT_FALSE(CommonFunUI::createDir(path("x/file")));

  touch("x/y/z/deep.txt");
  // A folder goes with everything in it, here z/deep.txt.
  EXPECT_TRUE(CommonFunUI::deleteFile(path("x/y")));
  EXPECT_FALSE(QFileInfo::exists(path("x/y")));
  EXPECT_TRUE(CommonFunUI::deleteFile(path("x/file")));
  EXPECT_FALSE(QFileInfo::exists(path("x/file")));
  // Deleting what does not exist succeeds, because the result asked for is already there.
  EXPECT_TRUE(CommonFunUI::deleteFile(path("never-there")));
}

TEST_F(CommonFunUIFiles, FreePathsForExistingFiles) {
  // A free path comes back unchanged. A taken one gets a space and a number before the extension,
  // counting up from 1 until a path is free: with b.mp4 and "b 1.mp4" present the answer is "b
  // 2.mp4".
  EXPECT_EQ(CommonFunUI::filePathWithExistFile(path("b.mp4")), path("b.mp4"));
  touch("b.mp4");
  EXPECT_EQ(CommonFunUI::filePathWithExistFile(path("b.mp4")), path("b 1.mp4"));
  touch("b 1.mp4");
  EXPECT_EQ(CommonFunUI::filePathWithExistFile(path("b.mp4")), path("b 2.mp4"));
  touch("clip");
  EXPECT_EQ(CommonFunUI::filePathWithExistFile(path("clip")), path("clip 1."));
  touch("my.clip.mov");
  // Only the last dot starts the extension, so the number goes after "my.clip".
  EXPECT_EQ(CommonFunUI::filePathWithExistFile(path("my.clip.mov")), path("my.clip 1.mov"));
  // A folder or a dangling link counts as taken too.
  QDir().mkpath(path("folder.d"));
  EXPECT_EQ(CommonFunUI::filePathWithExistFile(path("folder.d")), path("folder 1.d"));
  // The link points at nothing, and QFileInfo::exists follows links and would call "c 1.mp4" free.
  // The link itself has to be noticed for the answer to move on to "c 2.mp4".
  ASSERT_TRUE(QFile::link(path("nowhere"), path("c 1.mp4")));
  touch("c.mp4");
  EXPECT_EQ(CommonFunUI::filePathWithExistFile(path("c.mp4")), path("c 2.mp4"));
}

TEST_F(CommonFunUIFiles, FreeNamesNumberTheBareName) {
  // Name, folder and extension come separately and the answer is a full path. An empty extension
  // adds no dot.
  EXPECT_EQ(CommonFunUI::getNoExistsFileName(Q("name"), dir.path(), QString()), path("name"));
  touch("name");
  EXPECT_EQ(CommonFunUI::getNoExistsFileName(Q("name"), dir.path(), QString()), path("name 1"));
  touch("name 1");
  // The number is always put on the name passed in, so this gives "name 2" and not "name 1 1".
  EXPECT_EQ(CommonFunUI::getNoExistsFileName(Q("name"), dir.path(), QString()), path("name 2"));

  EXPECT_EQ(CommonFunUI::getNoExistsFileName(Q("movie"), dir.path(), Q("mp4")), path("movie.mp4"));
  touch("movie.mp4");
  EXPECT_EQ(CommonFunUI::getNoExistsFileName(Q("movie"), dir.path(), Q("mp4")), path("movie 1.mp4"));

  // Without a name or a folder no path can be built, and the answer is a null string that callers
  // have to check for.
  EXPECT_TRUE(CommonFunUI::getNoExistsFileName(QString(), dir.path(), Q("mp4")).isNull());
  EXPECT_TRUE(CommonFunUI::getNoExistsFileName(Q("movie"), QString(), Q("mp4")).isNull());
}

TEST_F(CommonFunUIFiles, FilesFromAFolderInReverseListingOrder) {
  for (const char* f : {"a.mp4", "b.MOV", "c.txt", "sub/d.mp4", "sub/e.mov", "sub/inner/f.mp4", "z.mp4"})
    touch(f);
  const QStringList types{Q("mp4"), Q("mov")};
  // The expected order is the sorted listing of the whole tree read backwards: a, b, sub/d, sub/e,
  // sub/inner/f, z becomes z first and a last. Extensions match without regard to case, as b.MOV
  // shows here and the type "TXT" shows below.
  EXPECT_EQ(rels(CommonFunUI::getFilesFromDirectory(dir.path(), types)),
            (QStringList{Q("z.mp4"), Q("sub/inner/f.mp4"), Q("sub/e.mov"), Q("sub/d.mp4"), Q("b.MOV"),
                         Q("a.mp4")}));
  EXPECT_EQ(rels(CommonFunUI::getFilesFromDirectory(dir.path(), {Q("TXT")})), QStringList{Q("c.txt")});
  // An empty type list means no file matches, not that every file does.
  EXPECT_TRUE(CommonFunUI::getFilesFromDirectory(dir.path(), {}).isEmpty());
  // A path that is a file or does not exist is not an error; it gives an empty list.
  EXPECT_TRUE(CommonFunUI::getFilesFromDirectory(path("a.mp4"), types).isEmpty());
  EXPECT_TRUE(CommonFunUI::getFilesFromDirectory(path("missing"), types).isEmpty());
}

TEST_F(CommonFunUIFiles, LinkLoopsDoNotHang) {
  touch("loop/a.mp4");
  // The link leads back to its own parent. Followed, it would yield loop/again/a.mp4,
  // loop/again/again/a.mp4 and so on, so the single result shows that the walk does not go through
  // it.
  ASSERT_TRUE(QFile::link(path("loop"), path("loop/again")));
  EXPECT_EQ(rels(CommonFunUI::getFilesFromDirectory(path("loop"), {Q("mp4")})), QStringList{Q("loop/a.mp4")});
}

TEST_F(CommonFunUIFiles, FilesFromAListOfItems) {
  for (const char* f : {"one.mp4", "two.txt", "folder/x.mp4", "folder/y.mp4", "folder/sub/w.mp4"}) touch(f);
  // The caller has to start the flag at false, since the function only ever raises it.
  bool hasDir = false;
  const QStringList types{Q("MP4")};
  EXPECT_EQ(rels(CommonFunUI::getFilesFromArrayURL(
                QList<QUrl>{QUrl::fromLocalFile(path("two.txt")), QUrl::fromLocalFile(path("one.mp4"))}, types,
                &hasDir)),
            QStringList{Q("one.mp4")});
  EXPECT_FALSE(hasDir);

  // The missing file is skipped, and the folder is replaced in its place by its own files in
  // reverse listing order (y, x, sub/w). The items themselves keep the order they were given in,
  // so one.mp4 stays last.
  const QStringList got = CommonFunUI::getFilesFromArrayURL(
      QList<QUrl>{QUrl::fromLocalFile(path("gone.mp4")), QUrl::fromLocalFile(path("folder")),
                  QUrl::fromLocalFile(path("one.mp4"))},
      types, &hasDir);
  EXPECT_TRUE(hasDir);
  EXPECT_EQ(rels(got), (QStringList{Q("folder/y.mp4"), Q("folder/x.mp4"), Q("folder/sub/w.mp4"), Q("one.mp4")}));

  // The flag is never set back to false; path texts work as well.
  CommonFunUI::getFilesFromArrayURL(QStringList{path("one.mp4")}, types, &hasDir);
  EXPECT_TRUE(hasDir);
  // The flag pointer may be null when the caller does not care about folders.
  EXPECT_EQ(rels(CommonFunUI::getFilesFromArrayURL(QStringList{path("one.mp4"), path("folder/x.mp4")}, types,
                                                   nullptr)),
            (QStringList{Q("one.mp4"), Q("folder/x.mp4")}));
}

TEST(CommonFunUI, TemporaryFoldersAndIdentifiers) {
  // Each call makes a new folder on disk, named by a fresh identifier, so two calls never share
  // one.
  const QString t1 = CommonFunUI::temporaryPath();
  const QString t2 = CommonFunUI::temporaryPath();
  const QString base = platform::Paths::music() + Q("/Razodev/Temporary/");
  EXPECT_TRUE(t1.startsWith(base)) << t1.toStdString();
  EXPECT_TRUE(t1.endsWith(QLatin1Char('/')));
  EXPECT_TRUE(QFileInfo(t1).isDir());
  EXPECT_NE(t1, t2);
  // Cutting the base in front and the slash at the end leaves just the identifier: upper-case hex
  // digits in groups of 8-4-4-4-12, without braces.
  const QString id = t1.mid(base.size()).chopped(1);
  const QRegularExpression uuidForm(Q("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
  EXPECT_TRUE(uuidForm.match(id).hasMatch()) << id.toStdString();
  EXPECT_TRUE(uuidForm.match(CommonFunUI::uuid()).hasMatch());
  EXPECT_NE(CommonFunUI::uuid(), CommonFunUI::uuid());

  const QString local = CommonFunUI::localTempPath();
  // Unlike temporaryPath() this is one fixed folder without a trailing slash, so callers add the
  // separator themselves.
  EXPECT_EQ(local, platform::Paths::applicationSupport() + Q("/Razodev"));
  EXPECT_TRUE(QFileInfo(local).isDir());
}

// --- Windows and text -------------------------------------------------------------------

TEST(CommonFunUI, CentringWithWholeNumberHalves) {
  // The halves are cut to whole numbers: (800 - 301) / 2 = 249 and 100 + 249 = 349 across, (600 -
  // 201) / 2 = 199 and 50 + 199 = 249 down. The second case has (101 - 500) / 2 = -199, and 10 -
  // 199 = -189; rounding down would give -190.
  EXPECT_EQ(CommonFunUI::centerRectFromWindow(QRect(0, 0, 301, 201), QRect(100, 50, 800, 600)),
            QRect(349, 249, 301, 201));
  // A window larger than its parent: the negative half is truncated toward zero.
  EXPECT_EQ(CommonFunUI::centerRectFromWindow(QRect(0, 0, 500, 500), QRect(10, 10, 101, 101)),
            QRect(-189, -189, 500, 500));
  // The cast selects the overload for widgets; without a window the rectangle is empty.
  EXPECT_EQ(CommonFunUI::centerRectFromWindow(static_cast<QWidget*>(nullptr), nullptr), QRect(0, 0, 0, 0));

  QWidget parent, window;
  parent.setGeometry(200, 100, 640, 480);
  window.resize(200, 100);
  const QRect r = CommonFunUI::centerRectFromWindow(&window, &parent);
  // The window's frame is what gets centred, title bar and borders included, so both checks use
  // frameGeometry() and not geometry().
  EXPECT_EQ(r.size(), window.frameGeometry().size());
  CommonFunUI::centerWindow(&window, &parent);
  EXPECT_EQ(window.frameGeometry().topLeft(), r.topLeft());
  const QPoint before = window.pos();
  CommonFunUI::centerWindow(&window, nullptr);  // nothing to centre over
  EXPECT_EQ(window.pos(), before);
  CommonFunUI::setWinAnimationBehavior(&window);
}

TEST(CommonFunUI, AttributedTexts) {
  // Empty text gives no value at all here, whereas attributedString() below answers with an empty
  // string object that drops the colour it was given.
  EXPECT_FALSE(CommonFunUI::makeupString(QString(), TextAttributes{}).has_value());
  TextAttributes attrs;
  attrs.color = QColor(Qt::red);
  const auto made = CommonFunUI::makeupString(Q("Hi"), attrs);
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->text, Q("Hi"));
  EXPECT_EQ(*made->attributes.color, QColor(Qt::red));

  const AttributedString empty = CommonFunUI::attributedString(QString(), QFont(), QColor(Qt::red), Qt::AlignCenter, true);
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_FALSE(empty.attributes.color.has_value());

  QFont font = QApplication::font();
  font.setPixelSize(14);
  const AttributedString s =
      CommonFunUI::attributedString(Q("Learn <more> & more"), font, QColor(0, 128, 255), Qt::AlignHCenter, true);
  EXPECT_EQ(s.attributes.font->pixelSize(), 14);
  EXPECT_EQ(s.attributes.paragraph->alignment, Qt::AlignHCenter);
  EXPECT_TRUE(s.attributes.underline);
  EXPECT_TRUE(s.charFormat().fontUnderline());
  EXPECT_EQ(s.charFormat().foreground().color(), QColor(0, 128, 255));
  EXPECT_EQ(s.blockFormat().alignment(), Qt::AlignHCenter);
  const QString html = s.toHtml();
  // The text is escaped, so its angle brackets and ampersand show as characters and are not taken
  // for tags. The colour 0, 128, 255 appears in hex as #0080ff.
  EXPECT_TRUE(html.contains(Q("Learn &lt;more&gt; &amp; more")));
  EXPECT_TRUE(html.contains(Q("#0080ff")));
  EXPECT_TRUE(html.contains(Q("underline")));
  EXPECT_TRUE(html.contains(Q("align=\"center\"")));

  // Without font or colour only alignment and underline are set.
  const AttributedString bare = CommonFunUI::attributedString(Q("x"), std::nullopt, std::nullopt, Qt::AlignRight, false);
  EXPECT_FALSE(bare.attributes.font.has_value());
  EXPECT_FALSE(bare.attributes.color.has_value());

  QLabel label;
  label.resize(60, 20);
  s.applyTo(&label);
  EXPECT_EQ(label.text(), s.text);
  EXPECT_TRUE(label.font().underline());
  EXPECT_EQ(label.alignment(), Qt::AlignHCenter);
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 128, 255));
}

TEST(CommonFunUI, RandomNumbersInSteps) {
  // Values lie on a grid of 1/10000. Bounds that fall on the same step, such as 1.0 and 1.00001
  // (10000 and 10000.1 steps), leave only the lower one to return.
  EXPECT_EQ(CommonFunUI::randomFloatBetween(0.5, 0.5), 0.5);
  EXPECT_EQ(CommonFunUI::randomFloatBetween(1.0, 1.00001), 1.0);  // same step
  for (int i = 0; i < 2000; ++i) {
    // The upper bound is excluded: 0.25 to 0.75 means steps 2500 to 7499. Multiplying by 10000 has
    // to give a whole number, up to floating-point error.
    const double v = CommonFunUI::randomFloatBetween(0.25, 0.75);
    ASSERT_GE(v, 0.25);
    ASSERT_LT(v, 0.75);
    EXPECT_NEAR(v * 10000, std::round(v * 10000), 1e-6);
  }
  // These bounds are one step apart, and with the upper one excluded just 1.0 remains.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(CommonFunUI::randomFloatBetween(1.0, 1.0001), 1.0);
  // Bounds given the other way round still give a value between them.
  for (int i = 0; i < 200; ++i) {
    const double v = CommonFunUI::randomFloatBetween(2.0, 1.0);
    ASSERT_GE(v, 1.0);
    ASSERT_LT(v, 2.0);
  }
}

// --- Formatting -----------------------------------------------------------------------

TEST(CommonFunUI, SizesUseBinaryUnits) {
  // The next unit starts only above its limit: exactly 1048576 bytes is still "1024.0 KB", while
  // 1572864 is 1.5 times that and reads "1.5 MB". Zero and negative sizes share the text "0 MB".
  const struct {
    qint64 bytes;
    const char* text;
  } cases[] = {
      {0, "0 MB"},           {-1, "0 MB"},           {512, "0.5 KB"},
      {1048576, "1024.0 KB"}, {1572864, "1.5 MB"},    {1073741824, "1024.0 MB"},
      {1610612736, "1.5 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommonFunUI::convertSizeToString(c.bytes), Q(c.text)) << c.bytes;
}

TEST(CommonFunUI, BitrateFromSizeAndDuration) {
  // The rate depends on bytes per second. 30000 gives 128000, 35000 gives 256000 and 45000 gives
  // 320000. Beyond these the result grows in proportion: 50000 gives 38316 and 100000 twice that,
  // 76632. A duration or size of zero gives 128000, so there is no division by zero.
  const struct {
    qint64 size;
    double duration;
    int rate;
  } cases[] = {
      {3000000, 100, 128000}, {3000000, 60, 38316},  {3000000, 0, 128000},  {3500000, 100, 256000},
      {4500000, 100, 320000}, {10000000, 100, 76632}, {0, 10, 128000},
  };
  for (const auto& c : cases) EXPECT_EQ(CommonFunUI::calcBitrate(c.size, c.duration), c.rate) << c.size << "/" << c.duration;
}

TEST(CommonFunUI, DeviceNames) {
  // Every lower-case "samsung" is replaced, not just the first; other spellings stay as they are.
  EXPECT_EQ(CommonFunUI::samsungToSamSung(Q("samsung galaxy by samsung")), Q("Samsung galaxy by Samsung"));
  EXPECT_EQ(CommonFunUI::samsungToSamSung(Q("SAMSUNG TV")), Q("SAMSUNG TV"));
  // Names have to match letter for letter, and a key without an entry, such as iPhone10,1, comes
  // back unchanged.
  const struct {
    const char* key;
    const char* name;
  } cases[] = {
      {"iPhone1,1", "iPhone 1G"},    {"iPhone3,2", "iPhone 4 Verizon"}, {"iPhone5,2", "iPhone 5"},
      {"iPhone8,4", "iPhone SE"},    {"iPod5,1", "iPod Touch 5G"},      {"iPad1,1", "iPad"},
      {"iPad4,2", "iPad Air (Celluar)"}, {"iPad5,3", "iPad Air 2 (WiFi)"},
      {"iPhone10,1", "iPhone10,1"},  {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CommonFunUI::deviceNameWithKey(Q(c.key)), Q(c.name)) << c.key;
}

TEST(CommonFunUI, FetchAndOnlineVideoDurations) {
  // The answer is the text between the two markers. Null means there is no such stretch: a marker
  // is missing, or the right one stands before the left one.
  EXPECT_EQ(CommonFunUI::fetchStr(Q("PT1H2M3S"), Q("H"), Q("M")), Q("2"));
  EXPECT_TRUE(CommonFunUI::fetchStr(Q("PT1H2M3S"), Q("PT"), Q("X")).isNull());
  EXPECT_EQ(CommonFunUI::fetchStr(Q("pt1h2m3s"), Q("PT"), Q("H")), Q("1"));  // case-insensitive
  EXPECT_TRUE(CommonFunUI::fetchStr(Q("PT1H"), Q("H"), Q("PT")).isNull());   // right before left
  EXPECT_TRUE(CommonFunUI::fetchStr(Q("H"), Q("H"), Q("M")).isNull());       // text is the left text
  EXPECT_TRUE(CommonFunUI::fetchStr(QString(), Q("H"), Q("M")).isNull());
  // Adjacent markers enclose nothing. QString compares null and empty as equal, so this line does
  // not tell which of the two comes back.
  EXPECT_EQ(CommonFunUI::fetchStr(Q("<a><b>"), Q("<a>"), Q("<b>")), Q(""));

  // Minutes and seconds are both required and hours are optional, each padded to two digits. PT45S
  // lacks minutes and PT15M lacks seconds, so both are returned unchanged, like any other text
  // that does not fit.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"PT1H2M3S", "01:02:03"}, {"PT2M3S", "02:03"}, {"PT45S", "PT45S"}, {"PT10H0M59S", "10:00:59"},
      {"PT15M", "PT15M"},       {"", ""},            {"garbage", "garbage"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommonFunUI::formatYoutobeDuration(Q(c.in)), Q(c.out)) << c.in;
}

TEST(CommonFunUI, ViewCountsUseTheLocalesGrouping) {
  // The default locale belongs to the whole process. A default-built QLocale captures the current
  // one, which is put back at the end; the EXPECT checks do not return early, so that line is
  // reached.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(CommonFunUI::formatYoutobeViews(1234567), Q("1,234,567"));
  EXPECT_EQ(CommonFunUI::formatYoutobeViews(12), Q("12"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // This count does not fit in 32 bits, so the parameter has to be a 64-bit one.
  EXPECT_EQ(CommonFunUI::formatYoutobeViews(9876543210LL), Q("9.876.543.210"));
  QLocale::setDefault(saved);
}
