/*
 * Exercises the text form of rectangles, the collection of file paths from a variant list, and a
 * registry that builds pages by integer tag. The first three tests call free functions on local
 * values. The last works on a registry shared by the whole process, so it empties it before
 * registering anything and counts page constructions through a local int.
 */
#include "ModulePageRegistry.h"
#include "PageHandOver.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QVariantHash>
#include <QWidget>

TEST(PageHandOver, RectanglesSurviveTheirText) {
  // Qt compares floating-point rectangles approximately, so tiny rounding in the text is accepted,
  // but losing digits of 100.125 or of 1e-3 is not.
  const QRectF cases[] = {{0, 0, 0, 0}, {10, 20, 30, 40}, {-5.5, 2.25, 100.125, 0.5}, {1e-3, 1e6, 3, 4}};
  for (const QRectF& r : cases) {
    SCOPED_TRACE(stringFromRect(r).toStdString());
    EXPECT_EQ(rectFromString(stringFromRect(r)), r);
  }
  EXPECT_EQ(stringFromRect({10, 20, 30, 40}), "{{10, 20}, {30, 40}}");
}

TEST(PageHandOver, RectangleTextsAreReadNumberByNumber) {
  const struct {
    const char* text;
    QRectF rect;
  } cases[] = {
      {"{{10, 20}, {30, 40}}", {10, 20, 30, 40}},
      {"{{-1.5,2e1},{3,4}}", {-1.5, 20, 3, 4}},
      {"{{10, 20}}", {10, 20, 0, 0}},
      {"1 2 3 4 5", {1, 2, 3, 4}},
      {"", {}},
      {"no numbers", {}},
  };
  // Missing numbers become 0, as in "{{10, 20}}", which gives width and height 0; a fifth number
  // is dropped, and braces and commas are optional.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rectFromString(QString::fromUtf8(c.text)), c.rect);
  }
}

TEST(PageHandOver, ItemsAnswerTheirPathsInOrder) {
  QObject withPath;
  withPath.setProperty("filePath", "/b.mkv");
  QObject withoutPath;
  // The variants hold bare pointers, so both objects must outlive the list. Three of the eight
  // entries give a path; the rest are skipped without ending the walk.
  const QVariantList items{QVariantMap{{"filePath", "/a.mp4"}},
                           QVariant::fromValue<QObject*>(&withPath),
                           QVariant::fromValue<QObject*>(&withoutPath),
                           QVariant::fromValue<QObject*>(nullptr),
                           QVariantHash{{"filePath", "/c.mov"}},
                           QVariantMap{{"filePath", ""}},
                           QStringLiteral("/plain-string.mp4"),
                           42};
  bool isList = false;
  EXPECT_EQ(handOverFilePaths(items, &isList), (QStringList{"/a.mp4", "/b.mkv", "/c.mov"}));
  EXPECT_TRUE(isList);
  EXPECT_TRUE(handOverFilePaths(QVariantList{}, &isList).isEmpty());
  EXPECT_TRUE(isList);
  for (const QVariant& notAList : {QVariant(), QVariant(QStringLiteral("/a.mp4")),
                                   QVariant(QVariantMap{{"filePath", "/a.mp4"}})}) {
    // Preset to true, so that the false expected below must have been written by the call.
    isList = true;
    EXPECT_TRUE(handOverFilePaths(notAList, &isList).isEmpty());
    EXPECT_FALSE(isList);
  }
}

namespace {
class CountedPage : public ModulePage {
 public:
  explicit CountedPage(int* made) { ++*made; }
  QWidget* view() override { return &view_; }

 private:
  QWidget view_;
};
}  // namespace

TEST(ModulePageRegistry, MakesPagesOnlyForRegisteredTags) {
  ModulePageRegistry& registry = ModulePageRegistry::share();
  registry.removeAll();
  int made = 0;
  registry.registerPage(ModulePageRegistry::kEdit, [&] { return std::make_unique<CountedPage>(&made); });
  registry.registerPage(ModulePageRegistry::kConvert, [&] { return std::make_unique<CountedPage>(&made); });
  EXPECT_EQ(registry.registeredTags(), (QList<int>{0, 5}));
  EXPECT_EQ(made, 0) << "registering makes no page";
  EXPECT_NE(registry.createPage(ModulePageRegistry::kEdit), nullptr);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(registry.createPage(ModulePageRegistry::kDownload), nullptr);

  // An empty factory counts as removal. Both lambdas refer to the local counter, so they must be
  // gone from the shared registry before this test returns.
  registry.registerPage(ModulePageRegistry::kEdit, nullptr);
  EXPECT_FALSE(registry.hasPage(ModulePageRegistry::kEdit));
  registry.unregisterPage(ModulePageRegistry::kConvert);
  EXPECT_TRUE(registry.registeredTags().isEmpty());
  EXPECT_EQ(registry.createPage(ModulePageRegistry::kConvert), nullptr);
  EXPECT_EQ(made, 1);
}
