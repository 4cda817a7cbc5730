// The metadata editor's online search against the loopback fake of the
// movie/TV and music services: results listed, the first one's details fill
// the fields and the artwork, a repeated search asks for details only, and a
// search that cannot run says why.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "FakeMetadataService.h"
#include "MGComboBox.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGPullDownButton.h"
#include "MGTokenField.h"
#include "MTWebImageView.h"
#include "MediaItemMetaData.h"
#include "MetaDataEditorSupport.h"
#include "MetaDataInfoWndCtrl.h"
#include "ModalWatch.h"
#include "SimpleHUDView.h"
#include "TSTTextGrowth.h"
#include "TestSupport.h"

namespace {

using testsupport::FakeMetadataService;

// Runs the editor in file mode against its own fake service. The fake is declared before the
// window and so outlives it, and the destructor body runs while both still exist.
struct SearchEditor {
  FakeMetadataService fake;
  MetaDataInfoWndCtrl wnd{MetaDataInfoWndCtrl::kStyleFile};

  // A message box that no step of the test answers (a search that failed
  // where it should not) fails the test with its text instead of holding
  // the test in its event loop until the time limit.
  QTimer unexpectedBoxGuard;
  // Turns null when the box is destroyed, so a new box is never mistaken for the old one through a
  // stale address.
  QPointer<MGMessageBox> openBox;

  // An empty key sets up the search as not configured. The searcher is set up here, before any
  // test can press the search button.
  explicit SearchEditor(const QString& apiKey = QString::fromLatin1(FakeMetadataService::kApiKey)) {
    fake.configureSearcher(apiKey);
    wnd.show();
    // A box is only remembered at the first tick that sees it and fails the test at the next one,
    // so it has between two and four seconds to be answered.
    unexpectedBoxGuard.setInterval(2000);
    QObject::connect(&unexpectedBoxGuard, &QTimer::timeout, [this] {
      auto* box = qobject_cast<MGMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) {
        openBox = nullptr;
        return;
      }
      if (openBox != box) {  // give the test's own answer a tick
        openBox = box;
        return;
      }
      // This failure does not stop the test. The click below is still needed, because the box's
      // own event loop must end before the test can go on.
      ADD_FAILURE() << "a message box nobody answered: "
                    << box->messageTextField()->text().toStdString();
      QTest::mouseClick(box->defaultButtion(), Qt::LeftButton);
    });
    unexpectedBoxGuard.start();
  }
  // A search the test did not wait for still runs on the thread pool, and
  // the fake service answers on this thread: let it finish here, or the
  // application's end would wait on requests that nobody answers.
  ~SearchEditor() {
    // The guard above still ticks during this wait, so a box opened by a late answer is closed as
    // well.
    testsupport::waitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; },
                         60000);
  }
  // The kind is chosen first because it decides what is searched. The old name is selected so that
  // the first key replaces it, and the click comes last because it starts the search with what the
  // fields then hold.
  void searchFor(int kind, const QString& keyword) {
    wnd.pdbType()->selectItemWithTag(kind);
    wnd.nameField()->selectAll();
    QTest::keyClicks(wnd.nameField(), keyword);
    QTest::mouseClick(wnd.btnSearch(), Qt::LeftButton);
  }
  // Until the detail request of the found movie has filled the fields.
  bool waitForMovieDetails() {
    return testsupport::waitFor(
        [&] {
          // The tests wait on the tag line because it is filled by the movie's details; once it is
          // there, the other detail fields can be checked without waiting.
          return wnd.taglineField()->text() ==
                 QString::fromLatin1(FakeMetadataService::kMovieTagLine);
        },
        20000);
  }
};

TEST(MetaDataInfoWndCtrlSearch, MovieSearchFillsTheFieldsAndTheArtwork) {
  SearchEditor e;
  e.searchFor(MetaDataInfoWndCtrl::kKindMovie, QStringLiteral("Quiet Harbour"));
  // Checked straight after the click, which returns while the worker is still searching.
  EXPECT_TRUE(e.wnd.isMaskShown());  // while the worker searches
  ASSERT_TRUE(e.waitForMovieDetails()) << "the found movie's details never filled the fields";
  // Also keeps item(0, 0) below from being null. The first row is the one whose details were
  // fetched.
  ASSERT_GE(e.wnd.resultTable()->rowCount(), 2);
  EXPECT_EQ(e.wnd.resultTable()->item(0, 0)->text(), QStringLiteral("The Quiet Harbour(2004)"));
  EXPECT_EQ(e.wnd.nameField()->text(), QString::fromLatin1(FakeMetadataService::kMovieTitle));
  EXPECT_EQ(e.wnd.releaseDateField()->text(),
            QString::fromLatin1(FakeMetadataService::kMovieReleaseDate));
  EXPECT_EQ(e.wnd.actorsField()->tokens(), FakeMetadataService::movieActors());
  EXPECT_EQ(e.wnd.directorsField()->tokens(), FakeMetadataService::movieDirectors());
  EXPECT_EQ(e.wnd.descriptionField()->stringValue(),
            QString::fromLatin1(FakeMetadataService::kMovieOverview));
  EXPECT_EQ(e.wnd.cbxGenre()->currentText(), QStringLiteral("Drama"));
  EXPECT_EQ(e.wnd.pdbContentRating()->titleOfSelectedItem(), QStringLiteral("PG-13"));
  // The remembered keyword is what was typed, although the name field now holds the title that was
  // found.
  EXPECT_EQ(e.wnd.lastSearchKeyWord(), QStringLiteral("Quiet Harbour"));
  EXPECT_EQ(e.wnd.lastSearchKind(), QStringLiteral("Movies"));
  EXPECT_FALSE(e.wnd.isMaskShown());
  // The path is set with the details, but the picture itself arrives later, so the artwork has a
  // wait of its own.
  EXPECT_EQ(e.wnd.imageView()->imagePath(), e.fake.moviePosterUrl());
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        // A default picture is not null either, so both conditions are needed to know that the
        // poster has come.
        return bool(!e.wnd.imageView()->image().isNull() &&
                    !e.wnd.imageView()->showsDefaultImage());
      },
      20000))
      << "!e.wnd.imageView()->image().isNull() && !e.wnd.imageView()->showsDefaultImage()";
  EXPECT_TRUE(e.wnd.metaDataChanged());
}

TEST(MetaDataInfoWndCtrlSearch, SameKeywordAndKindAsksForTheDetailsOnly) {
  SearchEditor e;
  e.searchFor(MetaDataInfoWndCtrl::kKindMovie, QStringLiteral("Quiet Harbour"));
  ASSERT_TRUE(e.waitForMovieDetails()) << "the found movie's details never filled the fields";
  // The counts after the first search are the base: the repeat must leave the first one alone and
  // raise the second.
  const qsizetype searches = e.fake.requestsTo("/3/search/movie").size();
  const qsizetype details = e.fake.requestsTo("/3/movie/101").size();
  ASSERT_EQ(searches, 1);
  ASSERT_GE(details, 1);
  // Emptied so that only a new detail answer can fill it again.
  e.wnd.taglineField()->clear();
  // The name field now holds the found title: type the keyword again.
  e.wnd.nameField()->setText(QStringLiteral("Quiet Harbour"));
  QTest::mouseClick(e.wnd.btnSearch(), Qt::LeftButton);
  // There is no wait here: a repeated search handles its detail request before the click returns.
  EXPECT_EQ(e.wnd.taglineField()->text(), QString::fromLatin1(FakeMetadataService::kMovieTagLine));
  EXPECT_EQ(e.fake.requestsTo("/3/search/movie").size(), searches);
  EXPECT_GT(e.fake.requestsTo("/3/movie/101").size(), details);
  // A new kind searches again.
  e.searchFor(MetaDataInfoWndCtrl::kKindTVShow, QStringLiteral("Harbour Watch"));
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return (e.fake.requestsTo("/3/search/tv").size()) == (1); }, 20000))
      << "e.fake.requestsTo('/3/search/tv').size() == 1";
}

TEST(MetaDataInfoWndCtrlSearch, TVEpisodeAndMusicDetails) {
  SearchEditor e;
  e.wnd.pdbType()->selectItemWithTag(MetaDataInfoWndCtrl::kKindTVShow);
  // Season and episode go in before the search, because they select which episode's details are
  // fetched. searchFor() picks the same kind again and leaves these two fields as they are.
  e.wnd.seasonField()->setText(QString::fromLatin1(FakeMetadataService::kEpisodeSeason));
  e.wnd.episodeField()->setText(QString::fromLatin1(FakeMetadataService::kEpisodeNumber));
  e.searchFor(MetaDataInfoWndCtrl::kKindTVShow, QStringLiteral("Harbour Watch"));
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return (e.wnd.episodeNameField()->text()) ==
               (QString::fromLatin1(FakeMetadataService::kEpisodeTitle));
      },
      20000))
      << "e.wnd.episodeNameField()->text() == "
         "QString::fromLatin1(FakeMetadataService::kEpisodeTitle)";
  // The name field gets the show's name, while the episode's title goes to a field of its own.
  EXPECT_EQ(e.wnd.nameField()->text(), QString::fromLatin1(FakeMetadataService::kShowName));
  EXPECT_EQ(e.wnd.resultTable()->item(0, 0)->text(), QStringLiteral("Harbour Watch(2011)"));

  // The same window goes on to music, so the results and fields of the show must give way to those
  // of the album.
  e.searchFor(MetaDataInfoWndCtrl::kKindMusic, QStringLiteral("Harbour Songs"));
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return (e.wnd.artistField()->text()) ==
               (QString::fromLatin1(FakeMetadataService::kMusicArtist));
      },
      20000))
      << "e.wnd.artistField()->text() == QString::fromLatin1(FakeMetadataService::kMusicArtist)";
  EXPECT_EQ(e.wnd.nameField()->text(), QString::fromLatin1(FakeMetadataService::kMusicTitle));
  EXPECT_EQ(e.wnd.trackCountField()->text().isEmpty(), false);
  EXPECT_EQ(e.wnd.imageView()->imagePath(), e.fake.musicCoverUrl());
}

TEST(MetaDataInfoWndCtrlSearch, KeywordOfSpacesAsksNothing) {
  SearchEditor e;
  e.searchFor(MetaDataInfoWndCtrl::kKindMovie, QStringLiteral("    "));
  EXPECT_EQ(e.wnd.beepCount(), 1);
  // Gives a request that was sent by mistake time to arrive before the fake's list is checked.
  QTest::qWait(100);
  EXPECT_TRUE(e.fake.requests().isEmpty());
  EXPECT_EQ(e.wnd.resultTable()->rowCount(), 0);
}

TEST(MetaDataInfoWndCtrlSearch, ASearchThatCannotRunSaysWhy) {
  // One case fails for want of a key and two fail on the service's answer. All must end the same
  // way: a box with the reason, no result rows and no mask.
  struct Case {
    const char* what;
    bool withKey;
    FakeMetadataService::Mode mode;
  } cases[] = {
      {"not configured", false, FakeMetadataService::Mode::Normal},
      {"not JSON", true, FakeMetadataService::Mode::NotJson},
      {"server error", true, FakeMetadataService::Mode::HttpError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SearchEditor e{c.withKey ? QString::fromLatin1(FakeMetadataService::kApiKey) : QString()};
    e.fake.setMode(c.mode);
    QString shown;
    // Set up before the search, because the box holds its own event loop and has to be answered
    // from inside it.
    testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
      // The reason is in the box's note, not in its message line.
      shown = box->noteTextField()->text();
      box->clickButton(box->defaultButtion());
    });
    e.searchFor(MetaDataInfoWndCtrl::kKindMovie, QStringLiteral("Quiet Harbour"));
    ASSERT_TRUE(
        testsupport::waitFor([&] { return bool(!e.wnd.lastSearchError().isEmpty()); }, 20000))
        << "!e.wnd.lastSearchError().isEmpty()";
    // The error can be recorded before the box has shown it, so the text read from the box gets
    // its own wait.
    ASSERT_TRUE(testsupport::waitFor([&] { return (shown) == (e.wnd.lastSearchError()); }, 5000))
        << "shown == e.wnd.lastSearchError()";
    EXPECT_EQ(e.wnd.resultTable()->rowCount(), 0);
    EXPECT_FALSE(e.wnd.isMaskShown());
  }
}

TEST(MetaDataInfoWndCtrlSearch, NothingFoundKeepsSaveDisabledWithoutAFile) {
  SearchEditor e;
  e.searchFor(MetaDataInfoWndCtrl::kKindMovie, QStringLiteral("Nothing Matches This"));
  // The request having arrived does not mean that its answer was handled; the mask going away,
  // awaited next, does.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return (e.fake.requestsTo("/3/search/movie").size()) == (1); }, 20000))
      << "e.fake.requestsTo('/3/search/movie').size() == 1";
  ASSERT_TRUE(testsupport::waitFor([&] { return bool(!e.wnd.isMaskShown()); }, 20000))
      << "!e.wnd.isMaskShown()";
  EXPECT_EQ(e.wnd.resultTable()->rowCount(), 0);
  // An empty result is not an error, so no reason is recorded.
  EXPECT_TRUE(e.wnd.lastSearchError().isEmpty());
  EXPECT_FALSE(e.wnd.btnOK()->isEnabled());
}

TEST(MetaDataInfoWndCtrlSearch, TheWindowKeepsPaintingWhileADetailRequestWaits) {
  SearchEditor e;
  e.searchFor(MetaDataInfoWndCtrl::kKindMovie, QStringLiteral("Quiet Harbour"));
  ASSERT_TRUE(e.waitForMovieDetails()) << "the found movie's details never filled the fields";
  // The service is slowed only now, after the first search has remembered the keyword and kind, so
  // that the repeat consists of the detail request alone.
  e.fake.setMode(FakeMetadataService::Mode::Hang, 600);
  // While the repeated search waits for the slow service, the event loop
  // still runs: a timer fires and finds the busy mask up and painted.
  bool maskSeen = false;
  int paints = 0;
  // Started before the click, since the click does not return until the request is over. The timer
  // can therefore only fire in time if the event loop runs within it.
  QTimer::singleShot(150, [&] {
    maskSeen = e.wnd.isMaskShown();
    if (SimpleHUDView* mask = e.wnd.maskView()) {
      // repaint() paints at once instead of queueing, so the painting happens while the request is
      // still waiting.
      mask->repaint();
      paints = mask->isVisible() ? 1 : 0;
    }
  });
  e.wnd.nameField()->setText(QStringLiteral("Quiet Harbour"));
  QTest::mouseClick(e.wnd.btnSearch(), Qt::LeftButton);
  EXPECT_TRUE(maskSeen);
  EXPECT_EQ(paints, 1);
  // The mask must be gone as soon as the click returns.
  EXPECT_FALSE(e.wnd.isMaskShown());
  EXPECT_EQ(e.wnd.taglineField()->text(), QString::fromLatin1(FakeMetadataService::kMovieTagLine));
}

TEST(MetaDataInfoWndCtrlSearch, ADetailRequestThatFailsSaysWhy) {
  SearchEditor e;
  e.searchFor(MetaDataInfoWndCtrl::kKindMovie, QStringLiteral("Quiet Harbour"));
  ASSERT_TRUE(e.waitForMovieDetails());
  // The first search had to succeed, so that the repeat asks for details only and it is the detail
  // answer that cannot be read.
  e.fake.setMode(FakeMetadataService::Mode::NotJson);
  QString shown;
  testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
    shown = box->noteTextField()->text();
    box->clickButton(box->defaultButtion());
  });
  e.wnd.nameField()->setText(QStringLiteral("Quiet Harbour"));
  QTest::mouseClick(e.wnd.btnSearch(), Qt::LeftButton);
  // Read without waiting: the box opens and is answered before the click returns.
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown, e.wnd.lastSearchError());
  EXPECT_FALSE(e.wnd.isMaskShown());
  // The fields keep what the list's record had.
  EXPECT_EQ(e.wnd.nameField()->text(), QString::fromLatin1(FakeMetadataService::kMovieTitle));
}

// Built without SearchEditor, because the hint belongs to a DVD title of the TV show kind and so
// needs the media-item style. The fake is declared first and outlives the window.
TEST(MetaDataInfoWndCtrlSearch, NothingFoundForADVDTitleAsksForTheExactShowName) {
  FakeMetadataService fake;
  fake.configureSearcher();
  IM_MediaItemPtr item =
      metatest::makeVideoItem(QStringLiteral("/nonexistent/dvd"), QStringLiteral("Disc_Title_1"));
  item->setIsDVDTitle(true);
  item->ID3Info()->videoKind = MetaDataInfoWndCtrl::kKindTVShow;
  setHasLoadID3Info(*item, true);
  MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleMediaItem);
  wnd.setMediaItem(item);
  wnd.show();
  QString shown;
  testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
    // Here the message line is read, not the note: this box gives advice and reports no error.
    shown = box->messageTextField()->text();
    box->clickButton(box->defaultButtion());
  });
  // Replaces whatever the window made of "Disc_Title_1", so the keyword is one the fake has no
  // results for.
  wnd.nameField()->setText(QStringLiteral("Nothing Matches This"));
  QTest::mouseClick(wnd.btnSearch(), Qt::LeftButton);
  ASSERT_TRUE(testsupport::waitFor([&] { return !shown.isEmpty(); }, 20000));
  EXPECT_EQ(shown, QStringLiteral("Please make sure the Show Name is completely correct. "));
  EXPECT_EQ(wnd.resultTable()->rowCount(), 0);
}

}  // namespace
