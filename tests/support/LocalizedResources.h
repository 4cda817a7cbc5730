#pragma once
// A resources folder made for one test: a copy of the real Info.plist, an
// English table and the files the test gives, read by the main bundle in the
// language asked for while the object lives. When it goes, the variables it
// set get their former values back and the bundle reads its usual resources
// again.
//
// Header-only because it drives the platform bundle: include it only in test
// programs that link the platform library.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "Bundle.h"
#include "TestSupport.h"

namespace testsupport {

class LocalizedResources {
 public:
  // Files to write: a path inside the folder and its contents.
  using Files = std::vector<std::pair<QString, QByteArray>>;

  LocalizedResources() = default;
  LocalizedResources(const LocalizedResources&) = delete;
  LocalizedResources& operator=(const LocalizedResources&) = delete;
  ~LocalizedResources() {
    resources_.reset();
    language_.reset();
    platform::Bundle::main().reload();
  }

  // Fills the folder and points the bundle at it. Call it from a fixture's
  // SetUp inside ASSERT_NO_FATAL_FAILURE.
  void make(const char* language, const Files& files) {
    ASSERT_TRUE(dir_.isValid());
    const QString original = platform::Bundle::main().resourcePath();
    ASSERT_FALSE(original.isEmpty());
    ASSERT_TRUE(QFile::copy(original + QStringLiteral("/Info.plist"), path("Info.plist")));
    ASSERT_TRUE(writeFile(path("en.lproj/Localizable.strings"), "\"x\" = \"x\";\n"));
    for (const auto& [relative, contents] : files)
      ASSERT_TRUE(writeFile(dir_.path() + QLatin1Char('/') + relative, contents));
    resources_.emplace("RAZODEV_RESOURCES");
    language_.emplace("LANGUAGE");
    ::setenv("RAZODEV_RESOURCES", QFile::encodeName(dir_.path()).constData(), 1);
    ::setenv("LANGUAGE", language, 1);
    platform::Bundle::main().reload();
  }

  QString path(const char* relative) const {
    return dir_.path() + QLatin1Char('/') + QString::fromUtf8(relative);
  }

 private:
  QTemporaryDir dir_;
  std::optional<EnvGuard> resources_;
  std::optional<EnvGuard> language_;
};

}  // namespace testsupport
