// The three small dialogs of the encoding settings window: the profile and
// level dialog (its close box still hands the choices back), the help popup
// (texts, look, placement over its parent) and the custom name dialog
// (codes, refusal of an empty name, the usage count).

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cstring>
#include <memory>

#include "BackgroundView.h"
#include "CMMenu.h"
#include "CustomNameWndCtl.h"
#include "DialogPlacement.h"
#include "EncFormatMgr.h"
#include "EncSettingWindowCtl.h"
#include "MGHoverButton.h"
#include "MGPullDownButton.h"
#include "ModalWatch.h"
#include "OVHPHelper.h"
#include "ProfileLevelWndCtl.h"
#include "QuestionMaskWndCtl.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "WindowCommon.h"

namespace {

using testsupport::whenModalShows;

// Keeps the menu's order, so comparisons check the order of the items as well as their tags.
QList<int> tagsOf(MGPullDownButton* b) {
  QList<int> tags;
  for (const auto& item : b->itemArray()) tags << item->tag();
  return tags;
}

}  // namespace

// The result code says abort even though the choice is kept, so a caller has to read the selected
// tags and not rely on the code.
TEST(EncSettingDialogsTest, ProfileDialogCarriesTheRecordsTagsAndItsCloseBoxKeepsTheChoice) {
  ProfileLevelWndCtl dialog;
  // The controls do not exist until loadWindow has run, so tags can be selected only after it.
  EXPECT_EQ(dialog.cbxProfile(), nullptr);
  dialog.loadWindow();
  ASSERT_TRUE(dialog.cbxProfile());
  // The tags are the numbers stored in the record: 0 for Auto, the H.264 profile numbers, and
  // levels times ten, so 42 is level 4.2.
  EXPECT_EQ(tagsOf(dialog.cbxProfile()), (QList<int>{0, 66, 77, 100}));
  EXPECT_EQ(tagsOf(dialog.cbxLevel()), (QList<int>{0, 30, 31, 40, 41, 42, 50, 51}));
  EXPECT_EQ(dialog.cbxProfile()->itemTitles(), (QStringList{"Auto", "Baseline", "Main", "High"}));

  QWidget parent;
  parent.setGeometry(100, 100, 600, 500);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  // Differs from what is picked during the run, so the final checks can tell a kept choice from a
  // restored one.
  dialog.cbxProfile()->selectItemWithTag(77);
  dialog.cbxLevel()->selectItemWithTag(31);
  bool shown = false;
  // Has to be armed before runModal, which does not return until the dialog has closed.
  whenModalShows<ProfileLevelWndCtl>([&](ProfileLevelWndCtl* d) {
    shown = true;
    d->cbxProfile()->selectItemWithTag(100);
    d->cbxLevel()->selectItemWithTag(42);
    d->close();
  });
  EXPECT_EQ(dialog.runModal(&parent), ProfileLevelWndCtl::kAbortCode);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.cbxProfile()->selectedTag(), 100);
  EXPECT_EQ(dialog.cbxLevel()->selectedTag(), 42);
}

TEST(EncSettingDialogsTest, AdvancedButtonCopiesTheDialogsTagsIntoTheRecordHoweverItEnds) {
  auto catalogue = EncFormatMgr::loadManager(testsupport::sourceDir() + "/resources/Format.pro",
                                             testsupport::homeDir() + "/dialogs-CustomFormat2.pro");
  // Marks the help as already shown. Otherwise it would come up by itself about a second after
  // loading, as a second modal window. The key must be set before setFormatItem.
  platform::UserDefaults::standard().setBool(true, EncSettingWindowCtl::kSettingTipPopedKey);
  auto rec = std::make_unique<tagEncodeParamEx>();
  std::memset(static_cast<void*>(rec.get()), 0, sizeof(tagEncodeParamEx));
  catalogue->formatItemForID(103)->getDefaultSettings(rec.get());
  // Values other than 0, so a dialog that opened on Auto would be noticed.
  rec->video.VideoParamEx.videoEx.m_h264ParamEx.dwProfile = 66;
  rec->video.VideoParamEx.videoEx.m_h264ParamEx.dwComplexityLevel = 30;
  EncSettingWindowCtl window;
  window.setFormatItem(catalogue->formatItemForID(103), rec.get());
  window.show();
  // -1 is no tag of either list, so the checks fail if the dialog never appears.
  int seenProfile = -1, seenLevel = -1;
  whenModalShows<ProfileLevelWndCtl>([&](ProfileLevelWndCtl* d) {
    seenProfile = d->cbxProfile()->selectedTag();
    seenLevel = d->cbxLevel()->selectedTag();
    d->cbxProfile()->selectItemWithTag(77);
    d->cbxLevel()->selectItemWithTag(51);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  // Called directly because the button is hidden while H.264 is the encoder. It returns once the
  // dialog has closed.
  window.clickBtnAdvanced();
  EXPECT_EQ(seenProfile, 66);
  EXPECT_EQ(seenLevel, 30);
  // The window edits its own copy, so the result is read from there and not from rec.
  const tagH264ParamEx& h = window.encodeParam()->video.VideoParamEx.videoEx.m_h264ParamEx;
  EXPECT_EQ(h.dwProfile, 77u);
  EXPECT_EQ(h.dwComplexityLevel, 51u);
}

// With y growing upwards, the popup is centred across and its top lies 30 below the parent's top:
// x = 100 + (600 - 200) / 2 = 300, y = 50 + 800 - 300 - 30 = 520.
TEST(EncSettingDialogsTest, HelpPopupTextsLookAndPlacementOverItsParent) {
  // The placement rule in the desktop's unflipped coordinates.
  EXPECT_EQ(dialogOriginOverParent(QRectF(100, 50, 600, 800), QSizeF(200, 300)), QPointF(300, 520));

  QuestionMaskWndCtl popup;
  // The last character is written as its three UTF-8 bytes; a plain question mark would not match.
  EXPECT_EQ(popup.questionSmartFit()->text(), QString::fromUtf8("What's Smart Fit\xEF\xBC\x9F"));
  EXPECT_EQ(popup.questionCustom()->text(), QString::fromUtf8("What's Create Custom\xEF\xBC\x9F"));
  EXPECT_EQ(popup.keySmartFit()->text(),
            "Intelligently recognizes the input video's settings and preserves original quality.  ");
  EXPECT_EQ(popup.keyCustom()->text(), "Save an often-used format's settings to use next time without adjusting.");
  EXPECT_EQ(popup.keyCustom()->palette().color(QPalette::WindowText), QColor(61, 57, 58));
  EXPECT_EQ(popup.titleBarView()->backgroundColor(), QColor(9, 141, 255));
  EXPECT_EQ(popup.titleBarView()->height(), 22);
  EXPECT_FALSE(popup.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(popup.windowFlags() & Qt::WindowMinimizeButtonHint);

  // A parent 800 points high and a popup 300 high: origin 470 above the parent's.
  QWidget parent;
  parent.setGeometry(40, 0, 700, 800);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  // A fixed size keeps the expected numbers independent of the popup's own layout.
  popup.setFixedSize(440, 300);
  QRectF seen;
  QImage shot;
  whenModalShows<QuestionMaskWndCtl>([&](QuestionMaskWndCtl* p) {
    // The frame and the picture are taken while the popup is still up, since it is closed before
    // runModal returns.
    seen = windowFrame(p);
    shot = p->grab().toImage();
    p->close();
  });
  EXPECT_EQ(popup.runModal(&parent), QuestionMaskWndCtl::kAbortCode);
  const QRectF parentFrame = windowFrame(&parent);
  // Compared relative to the parent's real frame, as the desktop may not put the parent exactly
  // where it was asked to: 800 - 300 - 30 = 470.
  EXPECT_EQ(seen.y() - parentFrame.y(), 470);
  EXPECT_EQ(seen.x(), parentFrame.x() + (700 - 440) / 2);
  ASSERT_FALSE(shot.isNull());
  // The first point lies in the 22 point title strip, the second in the body near the bottom edge.
  EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(9, 141, 255));
  EXPECT_EQ(QColor(shot.pixel(5, 290)), QColor(221, 221, 221));

  // Without a parent it stays where it is.
  const QPoint before = popup.pos();
  whenModalShows<QuestionMaskWndCtl>([](QuestionMaskWndCtl* p) { QTest::keyClick(p, Qt::Key_Escape); });
  popup.runModal(nullptr);
  EXPECT_EQ(popup.pos(), before);
}

TEST(EncSettingDialogsTest, CustomNameDialogRefusesAnEmptyNameAndCountsEachAcceptedOne) {
  const auto count = [] { return OVHPHelper::share().counter("OutputSettingCount", "CustomCount"); };
  // The counter is shared and may already hold a value, so only differences from this start are
  // checked.
  const int start = count();
  CustomNameWndCtl dialog;
  EXPECT_EQ(dialog.lblCustomCaption()->text(), "Please input a name for your customized format:");
  EXPECT_EQ(dialog.btnOK()->title(), "OK");
  EXPECT_EQ(dialog.btnCancel()->title(), "Cancel");

  // OK with an empty name: nothing, the dialog stays; then a name: 1.
  bool stayed = false;
  whenModalShows<CustomNameWndCtl>([&](CustomNameWndCtl* d) {
    EXPECT_TRUE(d->txtEncSaveName()->text().isEmpty());
    QTest::mouseClick(d->btnOK(), Qt::LeftButton);
    // Read between the two clicks, as the second one closes the dialog.
    stayed = d->isVisible();
    QTest::keyClicks(d->txtEncSaveName(), "Phone 720");
    QTest::mouseClick(d->btnOK(), Qt::LeftButton);
  });
  // Runs before the callback above, which acts only once the dialog is modal and expects an empty
  // field. runModal therefore has to clear old text.
  dialog.txtEncSaveName()->setText("left over");
  EXPECT_EQ(dialog.runModal(), 1);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(dialog.customName(), "Phone 720");
  EXPECT_EQ(count(), start + 1);

  // Return presses OK.
  whenModalShows<CustomNameWndCtl>([](CustomNameWndCtl* d) {
    QTest::keyClicks(d->txtEncSaveName(), "Tablet");
    QTest::keyClick(d->txtEncSaveName(), Qt::Key_Return);
  });
  EXPECT_EQ(dialog.runModal(), 1);
  EXPECT_EQ(count(), start + 2);

  // Cancel, the close box and Escape: 0, nothing counted.
  whenModalShows<CustomNameWndCtl>([](CustomNameWndCtl* d) {
    // A name is typed first, so that the missing count comes from Cancel and not from the refusal
    // of an empty name.
    QTest::keyClicks(d->txtEncSaveName(), "Ignored");
    QTest::mouseClick(d->btnCancel(), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.runModal(), 0);
  whenModalShows<CustomNameWndCtl>([](CustomNameWndCtl* d) { d->close(); });
  EXPECT_EQ(dialog.runModal(), 0);
  whenModalShows<CustomNameWndCtl>([](CustomNameWndCtl* d) {
    QTest::keyClicks(d->txtEncSaveName(), "Ignored");
    // Sent to the field, not the dialog, so Escape must also work while the name is being typed.
    QTest::keyClick(d->txtEncSaveName(), Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.runModal(), 0);
  EXPECT_FALSE(dialog.isVisible());
  // Of the five runs, two were accepted and three dismissed; the refused click on OK did not count
  // either.
  EXPECT_EQ(count(), start + 2);
}
