// The metadata editor in file mode writes what the user types into real
// MP3, M4A, MP4 and FLAC files: load, type, Save, answer "Yes", and ffprobe
// reads the tags back.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "CustomLevelIndicator.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGPullDownButton.h"
#include "MetaDataEditorSupport.h"
#include "MetaDataInfoWndCtrl.h"
#include "ModalWatch.h"
#include "TestSupport.h"

namespace {

// Replaces the field's content through key events, as a user would, so that the editor notices a
// change and enables its button.
void type(QLineEdit* field, const QString& text) {
  field->selectAll();
  QTest::keyClicks(field, text);
}

TEST(MetaDataInfoWndCtrlFile, SaveWritesTheTypedTagsIntoTheFile) {
  struct Case {
    const char* ext;
    // Chooses which fields are typed and checked: 100 takes the song fields, any other value the
    // episode name.
    int kind;
  } cases[] = {{"mp3", 100}, {"m4a", 100}, {"flac", 100}, {"mp4", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    QTemporaryDir dir;
    const QString path = metatest::mediaCopy(dir, QString::fromLatin1(c.ext));
    ASSERT_FALSE(path.isEmpty());
    MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleFile);
    wnd.show();
    EXPECT_FALSE(wnd.btnOK()->isEnabled());
    wnd.loadMediaMetaDataWithPath(path);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return (wnd.mediaFileStatu()) == (unsigned(MetaDataInfoWndCtrl::kStatusLoaded)); },
        20000))
        << "wnd.mediaFileStatu() == unsigned(MetaDataInfoWndCtrl::kStatusLoaded)";
    // Compares two yes-or-no answers, not two tags. For the mp4, every selected tag other than 100
    // passes, and the 9 itself is not compared.
    ASSERT_EQ(wnd.pdbType()->selectedTag() == 100, c.kind == 100);
    EXPECT_FALSE(wnd.btnOK()->isEnabled());  // nothing changed yet

    type(wnd.nameField(), QStringLiteral("Quiet Title"));
    type(wnd.releaseDateField(), QStringLiteral("2004"));
    if (c.kind == 100) {
      type(wnd.artistField(), QStringLiteral("The Quiet Ones"));
      type(wnd.albumField(), QStringLiteral("Harbour Songs"));
      type(wnd.trackNumberField(), QStringLiteral("3"));
      type(wnd.trackCountField(), QStringLiteral("9"));
    } else {
      type(wnd.episodeNameField(), QStringLiteral("Night Shift"));
    }
    ASSERT_TRUE(wnd.btnOK()->isEnabled());

    bool asked = false;
    // Has to be set up before the click: the box is modal, so the click does not return until
    // something has answered it.
    testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
      // Stays false if no box appears or if it asks something else, which the check after the
      // click then catches.
      asked = box->messageTextField()->text() == QStringLiteral("Do you want to save the change?");
      box->clickButton(box->defaultButtion());  // "Yes"
    });
    QTest::mouseClick(wnd.btnOK(), Qt::LeftButton);
    EXPECT_TRUE(asked);
    // The click returns before the file is necessarily written, so the tags are not read until the
    // saved state is reported.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return (wnd.mediaFileStatu()) == (unsigned(MetaDataInfoWndCtrl::kStatusSaved)); },
        20000))
        << "wnd.mediaFileStatu() == unsigned(MetaDataInfoWndCtrl::kStatusSaved)";
    EXPECT_TRUE(wnd.isVisible());  // the window stays open after a save

    const QMap<QString, QString> tags = metatest::ffprobeTags(path);
    EXPECT_EQ(tags.value("title"), QStringLiteral("Quiet Title"));
    if (c.kind == 100) {
      EXPECT_EQ(tags.value("artist"), QStringLiteral("The Quiet Ones"));
      EXPECT_EQ(tags.value("album"), QStringLiteral("Harbour Songs"));
      // The track may be stored together with its count, as in "3/9", so just the beginning is
      // compared.
      EXPECT_TRUE(tags.value("track").startsWith(QStringLiteral("3")))
          << tags.value("track").toStdString();
    }
    // Falls back to "year" where a container has no "date" tag. Comparing the beginning also
    // accepts a full date such as 2004-01-01.
    const QString date = tags.value("date", tags.value("year"));
    EXPECT_TRUE(date.startsWith(QStringLiteral("2004"))) << date.toStdString();
  }
}

TEST(MetaDataInfoWndCtrlFile, AnsweringNoLeavesTheFileAsItWas) {
  QTemporaryDir dir;
  const QString path = metatest::mediaCopy(dir, QStringLiteral("mp3"));
  ASSERT_FALSE(path.isEmpty());
  // Takes a copy of the bytes before the editor sees the file. The QFile is local to the lambda
  // and is closed again when it returns.
  const QByteArray before = [&] {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleFile);
  wnd.show();
  wnd.loadMediaMetaDataWithPath(path);
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return (wnd.mediaFileStatu()) == (unsigned(MetaDataInfoWndCtrl::kStatusLoaded)); },
      20000))
      << "wnd.mediaFileStatu() == unsigned(MetaDataInfoWndCtrl::kStatusLoaded)";
  type(wnd.nameField(), QStringLiteral("Not Saved"));
  // The other button stands for "No" here. As above, the answer is prepared before the click that
  // opens the box.
  testsupport::whenModalShows<MGMessageBox>(
      [](MGMessageBox* box) { box->clickButton(box->otherButton()); });
  QTest::mouseClick(wnd.btnOK(), Qt::LeftButton);
  // Still in the loaded state directly after the click, so no save was begun; the byte comparison
  // below confirms it on disk.
  EXPECT_EQ(wnd.mediaFileStatu(), unsigned(MetaDataInfoWndCtrl::kStatusLoaded));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
}

TEST(MetaDataInfoWndCtrlFile, AMissingFileSaysSoAndKeepsSaveDisabled) {
  MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleFile);
  wnd.show();
  QString note;
  // Prepared before the load starts, because the failed load itself brings up the box.
  testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
    note = box->noteTextField()->text();
    box->clickButton(box->defaultButtion());
  });
  wnd.loadMediaMetaDataWithPath(QStringLiteral("/nonexistent/none.mp3"));
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return (wnd.mediaFileStatu()) == (unsigned(MetaDataInfoWndCtrl::kStatusLoadFailed)); },
      20000))
      << "wnd.mediaFileStatu() == unsigned(MetaDataInfoWndCtrl::kStatusLoadFailed)";
  // The message may appear after the status has already changed, hence a second wait for the text.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return (note) == (QStringLiteral("File does not exist.")); }, 5000))
      << "note == QStringLiteral('File does not exist.')";
  EXPECT_FALSE(wnd.btnOK()->isEnabled());
  // The busy mask must go away on failure too, or the window would stay covered.
  EXPECT_FALSE(wnd.isMaskShown());
}

TEST(MetaDataInfoWndCtrlFile, ClickingTheFourthStarRatesTheSongFour) {
  QTemporaryDir dir;
  const QString path = metatest::mediaCopy(dir, QStringLiteral("mp3"));
  ASSERT_FALSE(path.isEmpty());
  MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleFile);
  wnd.show();
  wnd.loadMediaMetaDataWithPath(path);
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return wnd.mediaFileStatu() == unsigned(MetaDataInfoWndCtrl::kStatusLoaded); }, 20000));
  ASSERT_EQ(wnd.pdbType()->selectedTag(), 100);
  // The song starts unrated and unchanged, so the enabled button later on can be put down to the
  // click on the star.
  ASSERT_EQ(wnd.rating(), 0);
  ASSERT_FALSE(wnd.btnOK()->isEnabled());

  CustomLevelIndicator* stars = wnd.ratingIndicator();
  ASSERT_TRUE(stars->isVisible());
  // Star indexes count from 0, so index 3 is the fourth star and a click on it gives a rating of
  // 4.
  const QRectF fourth = stars->starRect(3);
  ASSERT_FALSE(fourth.isEmpty());
  QTest::mouseClick(stars, Qt::LeftButton, Qt::NoModifier, fourth.center().toPoint());
  EXPECT_EQ(wnd.rating(), 4);
  EXPECT_TRUE(wnd.metaDataChanged());
  EXPECT_TRUE(wnd.btnOK()->isEnabled());

  // The lit stars are drawn in the skin's blue, the others only outlined.
  const QImage image = stars->grab().toImage();
  // Converts a star's centre from widget coordinates to pixels of the grabbed image, which is
  // larger on a scaled display: at a factor of 2, x 10 is read at pixel 20.
  const auto pixelAt = [&](int index) {
    const QPointF c = stars->starRect(index).center();
    return image.pixelColor(int(c.x() * image.width() / stars->width()),
                            int(c.y() * image.height() / stars->height()));
  };
  EXPECT_EQ(pixelAt(0), CustomLevelIndicator::levelColor());
  EXPECT_EQ(pixelAt(3), CustomLevelIndicator::levelColor());
  // With a rating of 4, index 3 is the last lit star and index 4 the first unlit one, so the two
  // checks mark the boundary.
  EXPECT_NE(pixelAt(4), CustomLevelIndicator::levelColor());

  // The keys move the rating when the stars have the focus.
  stars->setFocus();
  // The rating goes from 4 to 5 with Right, straight to 2 with the digit and to 1 with Left, which
  // leaves a single lit star for the final click.
  QTest::keyClick(stars, Qt::Key_Right);
  EXPECT_EQ(wnd.rating(), 5);
  QTest::keyClick(stars, Qt::Key_2);
  EXPECT_EQ(wnd.rating(), 2);
  QTest::keyClick(stars, Qt::Key_Left);
  EXPECT_EQ(wnd.rating(), 1);
  // A click on the one lit star clears the rating.
  QTest::mouseClick(stars, Qt::LeftButton, Qt::NoModifier, stars->starRect(0).center().toPoint());
  EXPECT_EQ(wnd.rating(), 0);
}

}  // namespace
