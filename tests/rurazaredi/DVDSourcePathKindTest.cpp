#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <ostream>

#include "DVDSourcePathKind.h"
#include "TestSupport.h"

// Kinds by name in failure messages.
void PrintTo(DVDSourcePathKind kind, std::ostream* os) {
  static const char* const names[] = {"None", "Folder", "Bundle", "Image", "Other"};
  *os << names[static_cast<int>(kind)];
}

// A folder is a folder whatever it is called (a bundle when named
// ".dvdmedia"); what is not a folder is an image when named ".iso" in any
// case. Links count as what they point at.
TEST(DVDSourcePathKind, OneRuleForEveryPath) {
  const QString home = testsupport::homeDir() + QStringLiteral("/kinds");
  for (const char* folder : {"Movie", "Movie.iso", "Movie.ISO", "Movie.Iso", "Disc.dvdmedia",
                             "Disc.DVDMedia", "Movie.iso.d"})
    ASSERT_TRUE(QDir().mkpath(home + QLatin1Char('/') + QLatin1String(folder) +
                              QStringLiteral("/VIDEO_TS")));
  for (const char* file : {"movie.iso", "MOVIE.ISO", "movie.Iso", "plain.vob", "file.dvdmedia",
                           "movie.iso.txt", "movieiso"})
    ASSERT_TRUE(testsupport::writeFile(home + QLatin1Char('/') + QLatin1String(file), "x"));
  ASSERT_TRUE(QFile::link(home + QStringLiteral("/Movie.iso"), home + QStringLiteral("/to.iso")));
  ASSERT_TRUE(QFile::link(home + QStringLiteral("/Movie"), home + QStringLiteral("/link.ISO")));
  ASSERT_TRUE(QFile::link(home + QStringLiteral("/movie.iso"), home + QStringLiteral("/to file")));
  ASSERT_TRUE(QFile::link(home + QStringLiteral("/gone"), home + QStringLiteral("/dangling.iso")));

  using K = DVDSourcePathKind;
  const struct {
    const char* path;  // under home; "" the empty path
    K kind;
  } cases[] = {
      {"Movie", K::Folder},         {"Movie.iso", K::Folder},
      {"Movie.ISO", K::Folder},     {"Movie.Iso", K::Folder},
      {"Movie.iso/", K::Folder},    {"Movie.iso/VIDEO_TS", K::Folder},
      {"Movie.iso.d", K::Folder},   {"Disc.dvdmedia", K::Bundle},
      {"Disc.DVDMedia", K::Bundle}, {"Disc.dvdmedia/", K::Bundle},
      {"movie.iso", K::Image},      {"MOVIE.ISO", K::Image},
      {"movie.Iso", K::Image},      {"to.iso", K::Folder},  // a link to a folder
      {"link.ISO", K::Folder},                              // a link to a folder
      {"to file", K::Other},       // a link to an image, named like no image
      {"dangling.iso", K::Image},  // nothing there: its name is all there is
      {"missing.iso", K::Image},    {"missing", K::Other},
      {"plain.vob", K::Other},      {"file.dvdmedia", K::Other},  // a bundle is a folder
      {"movie.iso.txt", K::Other},  {"movieiso", K::Other},
  };
  for (const auto& c : cases) {
    const QString path = home + QLatin1Char('/') + QLatin1String(c.path);
    EXPECT_EQ(DVDSourcePathKindOf(path), c.kind) << c.path;
  }
  EXPECT_EQ(DVDSourcePathKindOf(QString()), K::None);
  EXPECT_TRUE(DVDSourcePathKindIsFolder(DVDSourcePathKindOf(home + QStringLiteral("/Movie.ISO"))));
  EXPECT_TRUE(
      DVDSourcePathKindIsFolder(DVDSourcePathKindOf(home + QStringLiteral("/Disc.dvdmedia"))));
  EXPECT_FALSE(DVDSourcePathKindIsFolder(DVDSourcePathKindOf(home + QStringLiteral("/movie.iso"))));
}
