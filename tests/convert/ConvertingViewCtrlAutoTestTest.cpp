// The automatic format test mode of the conversion list: the rows it builds
// from the information list's root folder and conditions, and where their
// outputs go.
#include <QCoreApplication>
#include <QDirIterator>
#include <QEvent>
#include <QTemporaryDir>

#include "ConvertingViewCtrl.h"
#include "FormatItemAutoTest.h"
#include "MergeFixture.h"
#include "PropertyList.h"
#include "UserDefaultsKeys.h"
#include "Vododeveda.h"

using namespace mergetest;

namespace {

constexpr int kMp4SameAsSource = 47;

bool copyTree(const QString& from, const QString& to) {
  if (!QDir().mkpath(to)) return false;
  QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!QFile::copy(file, target)) return false;
  }
  return true;
}

// A catalogue entry made from the MP4 same-as-source one, described by `group`.
void registerSuiteFormat(int id, const QString& title, const QString& group) {
  EncFormatMgr& catalogue = shippedCatalogue();
  auto format = std::make_shared<FormatItem>(*catalogue.formatItemForID(kMp4SameAsSource));
  format->setID(id);
  format->setTitle(title);
  QVariantMap attributes = format->attributes();
  attributes.insert(QStringLiteral("AutoTestGroup"), group);
  format->setAttributes(attributes);
  catalogue.registerFormatItem(format);
}

class ConvertingViewCtrlAutoTestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shippedCatalogue();
    registerSuiteFormat(9701, QStringLiteral("Suite A"), QStringLiteral("merge-suite"));
    registerSuiteFormat(9702, QStringLiteral("Suite/B"), QStringLiteral("merge-suite"));
    registerSuiteFormat(9703, QStringLiteral("Suite C"), QStringLiteral("other"));
    // A damaged entry: skipped, never a row.
    registerSuiteFormat(-5, QStringLiteral("Suite Negative"), QStringLiteral("merge-suite"));
    ASSERT_TRUE(dir_.isValid());
    resources_ = dir_.filePath(QStringLiteral("resources"));
    ASSERT_TRUE(copyTree(platform::Bundle::main().resourcePath(), resources_));
    root_ = dir_.filePath(QStringLiteral("root"));
    ASSERT_TRUE(QDir().mkpath(root_));
  }
  void TearDown() override {
    guard_.reset();
    platform::Bundle::main().reload();
  }

  // Points the bundle at a copy of the resources whose information list
  // holds the test keys (an invalid value leaves a key out).
  void useInfo(const QVariant& rootDir, const QVariant& conditions) {
    const QString plist = resources_ + QStringLiteral("/Info.plist");
    QVariantMap info = platform::PropertyList::readFile(plist).value_or(QVariant()).toMap();
    info.remove(QStringLiteral("AutoTestRootDir"));
    info.remove(QStringLiteral("AutoTestConditions"));
    if (rootDir.isValid()) info.insert(QStringLiteral("AutoTestRootDir"), rootDir);
    if (conditions.isValid()) info.insert(QStringLiteral("AutoTestConditions"), conditions);
    ASSERT_TRUE(
        platform::PropertyList::writeFile(plist, info, platform::PropertyList::Format::Xml));
    guard_ = std::make_unique<testsupport::EnvGuard>("RAZODEV_RESOURCES");
    qputenv("RAZODEV_RESOURCES", QFile::encodeName(resources_));
    platform::Bundle::main().reload();
  }

  static QVariantList suiteCondition() {
    return {QVariantMap{{QStringLiteral("AutoTestGroup"), QStringLiteral("merge-suite")}}};
  }

  QTemporaryDir dir_;
  QString resources_;
  QString root_;
  std::unique_ptr<testsupport::EnvGuard> guard_;
  ConvertingViewCtrl list_;
};

TEST_F(ConvertingViewCtrlAutoTestTest, OneConditionMakesARowPerFormatWithItsOwnFolder) {
  useInfo(root_, suiteCondition());
  const IM_MediaItemPtr first = itemForFile(clip(QStringLiteral("autotest-first.mp4"), 1.0, 300));
  const IM_MediaItemPtr last = itemForFile(clip(QStringLiteral("autotest-last.mp4"), 1.0, 700));
  ASSERT_TRUE(first && last);
  list_.addMediaFiles({itemForFile(clip(QStringLiteral("autotest-old.mp4"), 1.0, 900))});
  list_.setAutoTest(true);

  list_.importFullFormatMediaItems({first, last});

  const QList<MediaItemViewCtrPtr> rows = list_.getMediaNodeArray();
  ASSERT_EQ(rows.size(), 2);
  const QStringList runs = QDir(root_).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_EQ(runs.size(), 1);
  EXPECT_TRUE(runs.first().startsWith(last->dstName() + QLatin1Char('(')))
      << runs.first().toStdString();
  const QString run = QDir(root_).filePath(runs.first());
  const QStringList expectedFolders = {run + QStringLiteral("/Video/MP4/Suite A"),
                                       run + QStringLiteral("/Video/MP4/Suite-B")};
  const int expectedFormats[] = {9701, 9702};
  for (int i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const IM_MediaItemPtr item = rows.at(i)->mediaItem();
    EXPECT_NE(item, last);  // a copy per row
    EXPECT_EQ(item->mediaPath(), last->mediaPath());
    EXPECT_EQ(item->formatId(), expectedFormats[i]);
    EXPECT_EQ(list_.autoTestOutputDir(item), expectedFolders.at(i));
    EXPECT_TRUE(QFileInfo(expectedFolders.at(i)).isDir());
    EXPECT_EQ(list_.autoTestOutputPath(item),
              expectedFolders.at(i) + QLatin1Char('/') + item->dstName());
  }
  EXPECT_TRUE(list_.autoTestOutputPath(first).isEmpty());

  // Convert All puts each row's output into its own folder, not into the
  // output folder of the page.
  QTemporaryDir outDir;
  ASSERT_TRUE(outDir.isValid());
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(outDir.path(), KUDKeyConvertedPath);
  defaults.setString(QStringLiteral("NO"), KUDKeyConvertSameAsSource);
  list_.startConverterAll();
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return !list_.isConvertingOrBurn() && !list_.taskManager()->isRunning(); }, 120000));
  for (const MediaItemViewCtrPtr& row : rows) {
    ASSERT_TRUE(row->converterItem());
    EXPECT_EQ(row->converterItem()->state(), unsigned(kConvertTaskFinished))
        << row->converterItem()->lastErrorString().toStdString();
  }
  EXPECT_TRUE(filesIn(outDir.path()).isEmpty());
  for (const QString& folder : expectedFolders) {
    const QStringList files = filesIn(folder);
    ASSERT_EQ(files.size(), 1) << folder.toStdString();
    EXPECT_NEAR(probedDuration(folder + QLatin1Char('/') + files.first()), 1.0, 0.2);
  }
}

TEST_F(ConvertingViewCtrlAutoTestTest, NoRowsWithoutARootFolderOrWithAnEmptyConditionList) {
  const IM_MediaItemPtr item = itemForFile(clip(QStringLiteral("autotest-last.mp4"), 1.0, 700));
  ASSERT_TRUE(item);
  struct Case {
    const char* what;
    QVariant root;
    QVariant conditions;
  };
  const Case cases[] = {
      {"root folder missing", dir_.filePath(QStringLiteral("nowhere")), suiteCondition()},
      {"no root key", QVariant(), suiteCondition()},
      {"empty condition list", root_, QVariantList()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    useInfo(c.root, c.conditions);
    list_.addMediaFiles({item->copy()});
    list_.importFullFormatMediaItems({item});
    EXPECT_TRUE(list_.getMediaNodeArray().isEmpty());
    guard_.reset();
  }
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("nowhere"))));
}

TEST(FormatItemAutoTest, ConditionMatchesOnEveryKeyAsText) {
  FormatItem format;
  format.setAttributes(
      {{QStringLiteral("sameAsSource"), 1}, {QStringLiteral("Group"), QStringLiteral("web")}});
  struct Case {
    QVariantMap condition;
    bool met;
  };
  const Case cases[] = {
      {{}, true},
      {{{QStringLiteral("Group"), QStringLiteral("web")}}, true},
      {{{QStringLiteral("Group"), QStringLiteral("web")},
        {QStringLiteral("sameAsSource"), QStringLiteral("1")}},
       true},
      {{{QStringLiteral("Group"), QStringLiteral("web")},
        {QStringLiteral("sameAsSource"), QStringLiteral("0")}},
       false},
      {{{QStringLiteral("Group"), QStringLiteral("Web")}}, false},
      {{{QStringLiteral("Missing"), QStringLiteral("")}}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(meetTestCondition(format, c.condition), c.met)
        << c.condition.keys().join(",").toStdString();
}

TEST(AutoTestItemPath, LongSourcePathStaysInsideTheRecordField) {
  IM_MediaItem item;
  const QString longPath =
      QStringLiteral("/") + QString(600, QLatin1Char('x')) + QStringLiteral(".mp4");
  item.mediaInfo()->nWidth = 4242;  // the field right after the path
  item.setMediaPath(longPath);
  EXPECT_EQ(item.mediaPath(), longPath);
  EXPECT_EQ(item.mediaInfo()->szSrcPath[255], U'\0');
  EXPECT_EQ(item.mediaInfo()->szSrcPath[0], U'/');
  EXPECT_EQ(item.mediaInfo()->nWidth, 4242);
  item.setMediaPath(QString());
  EXPECT_EQ(item.mediaInfo()->szSrcPath[0], U'\0');
}

}  // namespace

TEST_F(ConvertingViewCtrlAutoTestTest, AFolderBelongsToItsItemNotToAnAddressALaterItemReuses) {
  useInfo(root_, suiteCondition());
  const IM_MediaItemPtr sample = itemForFile(clip(QStringLiteral("autotest-last.mp4"), 1.0, 700));
  ASSERT_TRUE(sample);
  list_.setAutoTest(true);
  list_.importFullFormatMediaItems({sample});
  ASSERT_EQ(list_.getMediaNodeArray().size(), 2);

  // The test rows go; their items with them (no reference of the test's
  // own may keep their memory).
  QList<quintptr> addresses;
  {
    const QList<MediaItemViewCtrPtr> rows = list_.getMediaNodeArray();
    for (const MediaItemViewCtrPtr& row : rows) {
      addresses << quintptr(row->mediaItem().get());
      list_.mediaItemWillDelete(row.get(), false);
    }
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(list_.getMediaNodeArray().isEmpty());

  // New items, kept alive, as a later import makes them: none of them has
  // a test folder, also not one the allocator places where a test item was.
  std::vector<IM_MediaItemPtr> fresh;
  int reused = 0;
  for (int i = 0; i < 256; ++i) {
    fresh.push_back(sample->copy());
    if (addresses.contains(quintptr(fresh.back().get()))) ++reused;
    EXPECT_TRUE(list_.autoTestOutputDir(fresh.back()).isEmpty()) << i;
    EXPECT_TRUE(list_.autoTestOutputPath(fresh.back()).isEmpty()) << i;
  }
  RecordProperty("addressesReused", reused);
}
