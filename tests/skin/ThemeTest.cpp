#include "Theme.h"
#include "ThemeManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(ThemeTest, DefaultColours) {
  const Theme t;
  const std::pair<QColor, QColor> table[] = {
      {t.headerBackgroundColor(), QColor(55, 51, 52)},
      {t.toolBarSelectedColor(), QColor(51, 213, 87)},
      {t.hoverButtonStrokeNormalTextColor(), QColor(218, 218, 218)},
      {t.hoverButtonStrokeOverTextColor(), QColor(218, 218, 218)},
      {t.hoverButtonStrokeDownTextColor(), QColor(47, 43, 44)},
      {t.hoverButtonStrokeDisableTextColor(), QColor(169, 168, 168)},
      {t.hoverButtonFillNormalTextColor(), QColor(218, 218, 218)},
      {t.hoverButtonFillOverTextColor(), QColor(218, 218, 218)},
      {t.hoverButtonFillDownTextColor(), QColor(47, 43, 44)},
      {t.hoverButtonFillDisableTextColor(), QColor(169, 168, 168)},
      {t.textFieldColor(), QColor(177, 177, 177)},
      {t.textFieldHighlightColor(), QColor(249, 116, 95)},
  };
  int i = 0;
  for (const auto& [got, want] : table) {
    EXPECT_EQ(got, want) << i;
    EXPECT_EQ(got.alpha(), 255) << i;
    ++i;
  }
}

class GreenTheme : public Theme {
 public:
  QColor toolBarSelectedColor() const override { return QColor(0, 128, 0); }
};

TEST(ThemeManagerTest, SharedManagerAndLookups) {
  ThemeManager* m = ThemeManager::share();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m, ThemeManager::share());
  const auto def = m->defaultTheme();
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->toolBarSelectedColor(), QColor(51, 213, 87));
  EXPECT_EQ(m->themeForKey("never set"), def);
  EXPECT_EQ(m->themeForKey(QString()), def);
  EXPECT_EQ(m->themeForKey("defaultTheme"), def);

  auto dark = std::make_shared<GreenTheme>();
  m->setTheme(dark, "dark");
  EXPECT_EQ(m->themeForKey("dark"), dark);
  EXPECT_EQ(m->defaultTheme(), def);
  auto darker = std::make_shared<Theme>();
  m->setTheme(darker, "dark");
  EXPECT_EQ(m->themeForKey("dark"), darker);
  m->setTheme(nullptr, "dark");  // ignored
  EXPECT_EQ(m->themeForKey("dark"), darker);

  // Replacing the default theme changes what defaultTheme answers.
  m->setTheme(dark, "defaultTheme");
  EXPECT_EQ(m->defaultTheme(), dark);
  EXPECT_EQ(m->themeForKey("unknown")->toolBarSelectedColor(), QColor(0, 128, 0));
  m->setTheme(def, "defaultTheme");
  EXPECT_EQ(m->defaultTheme(), def);
}

TEST(ThemeManagerTest, ConcurrentStoresAndReads) {
  ThemeManager* m = ThemeManager::share();
  std::atomic<int> missing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (t % 2) m->setTheme(std::make_shared<Theme>(), QStringLiteral("k%1").arg(i % 7));
        if (!m->themeForKey(QStringLiteral("k%1").arg(i % 5))) ++missing;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(missing.load(), 0);
}

}  // namespace
