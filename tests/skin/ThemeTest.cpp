/*
 * Pins the default theme's colours and how one shared manager stores and finds themes by key. Both
 * manager tests work on the same object, so what one stores is still there for the other, and a
 * replaced default theme has to be put back. Lookups are judged by identity, by colour or by a
 * subclass that carries its key. The last test mixes stores and reads on several threads, counts
 * bad answers and asserts only after the join.
 */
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
  // The index names the failing row: 0 is the header background, 1 the selected tool bar colour.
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
  // Holding this pointer for the whole test lets the same object be stored again after the default
  // is replaced below.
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
  // The fallback for an unknown key follows the current default theme, so it is green while the
  // replacement is in place.
  EXPECT_EQ(m->themeForKey("unknown")->toolBarSelectedColor(), QColor(0, 128, 0));
  m->setTheme(def, "defaultTheme");
  EXPECT_EQ(m->defaultTheme(), def);
}

// A theme that knows the key it was stored under.
class KeyedTheme : public Theme {
 public:
  explicit KeyedTheme(QString key) : key_(std::move(key)) {}
  const QString& key() const { return key_; }

 private:
  QString key_;
};

TEST(ThemeManagerTest, ConcurrentStoresAndReads) {
  ThemeManager* m = ThemeManager::share();
  const auto def = m->defaultTheme();
  constexpr int kShared = 7;
  auto shared = [](int k) { return QStringLiteral("shared-%1").arg(k); };
  // Each read answers the default theme (nothing stored under the key yet)
  // or a theme stored under that very key.
  std::atomic<int> wrong{0};
  auto check = [&](const QString& key) {
    const auto got = m->themeForKey(key);
    if (got == def) return;
    const auto* keyed = dynamic_cast<const KeyedTheme*>(got.get());
    // A theme stored under another key, or a plain one that is not the default, counts as wrong.
    if (!keyed || keyed->key() != key) ++wrong;
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i) {
        // Threads 1, 3 and 5 store and read; 0, 2 and 4 only read.
        if (t % 2) {
          m->setTheme(std::make_shared<KeyedTheme>(shared(i % kShared)), shared(i % kShared));
          // Keys of its own make the table grow while others read it.
          const QString own = QStringLiteral("own-%1-%2").arg(t).arg(i);
          m->setTheme(std::make_shared<KeyedTheme>(own), own);
          check(own);
        }
        // 3 and 7 share no factor, so the reads pass through all seven keys: 1, 4, 0, 3 and so on
        // for t = 1.
        check(shared((i * 3 + t) % kShared));
        // t ^ 1 pairs 0 with 1, 2 with 3 and 4 with 5. Even threads chase the keys their neighbour
        // is storing; odd ones ask for keys nobody stores and must get the default.
        check(QStringLiteral("own-%1-%2").arg(t ^ 1).arg(i));
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  // Afterwards every key answers a theme stored under it.
  for (int t = 1; t < 6; t += 2)
    for (int i = 0; i < 3000; i += 97) {
      const QString own = QStringLiteral("own-%1-%2").arg(t).arg(i);
      // The raw pointer stays valid after the temporary is gone because the manager still holds
      // the theme and no thread replaces it now.
      const auto* keyed = dynamic_cast<const KeyedTheme*>(m->themeForKey(own).get());
      ASSERT_NE(keyed, nullptr) << own.toStdString();
      EXPECT_EQ(keyed->key(), own);
    }
  for (int k = 0; k < kShared; ++k) {
    const auto* keyed = dynamic_cast<const KeyedTheme*>(m->themeForKey(shared(k)).get());
    ASSERT_NE(keyed, nullptr) << k;
    EXPECT_EQ(keyed->key(), shared(k));
  }
  EXPECT_EQ(m->defaultTheme(), def);
}

}  // namespace
