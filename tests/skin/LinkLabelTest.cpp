// Link labels and fields: what a click opens (http and https only, through
// the desktop opener, which the tests replace), actions, the clickable area
// and the "Copy URL" menu.

#include "DSClickableURLTextField.h"
#include "HyperlinkTextField.h"
#include "LinkOpener.h"
#include "MouseActionTextField.h"
#include "OVUrlLabel.h"
#include "TWClickTextField.h"
#include "UrlLabel.h"
#include "Workspace.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

namespace {

// The static Workspace setting is swapped for a recorder before each test and cleared afterwards,
// so clicks leave entries in a list and start no desktop program. Every test gets a new recorder
// and therefore starts with an empty list; tests that go through several cases call clear() in
// between.
class LinkLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    opener_ = std::make_shared<platform::Workspace::RecordingOpener>();
    platform::Workspace::setOpener(opener_);
  }
  // The opener is set through a static call and would otherwise outlive the fixture, so later
  // tests could still reach this recorder.
  void TearDown() override { platform::Workspace::setOpener(nullptr); }
  QList<QUrl> opened() const { return opener_->openedUrls(); }

  // Ownership is shared with the workspace: the widgets record through its pointer while the test
  // reads the same list through this one.
  std::shared_ptr<platform::Workspace::RecordingOpener> opener_;
};

TEST_F(LinkLabelTest, OnlyWebAddressesAreOpened) {
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"http://example.org/a?b=c", true},  {"HTTPS://example.org", true}, {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},      {"ftp://example.org/x", false}, {"example.org", false},
      {"http://", false},                  {"\"; rm -rf ~; \"", false},   {"smb://host/share", false},
  };
  for (const Case& c : cases) {
    opener_->clear();
    EXPECT_EQ(LinkOpener::openWebURL(LinkOpener::urlFromLinkValue(QString(c.url))), c.opens) << c.url;
    // Checked apart from the return value: a refused address must not reach the opener either.
    EXPECT_EQ(opened().size(), c.opens ? 1 : 0) << c.url;
  }
  // A quote inside the address stays part of the one address handed over.
  opener_->clear();
  EXPECT_TRUE(LinkOpener::openWebURL(QUrl("https://example.org/a\"b")));
  ASSERT_EQ(opened().size(), 1);
  // Only the host is compared, so the test does not depend on how the quote is encoded in the
  // path.
  EXPECT_EQ(opened().first().host(), "example.org");
}

TEST_F(LinkLabelTest, UrlLabelClickableAreaFollowsTheAlignment) {
  const QRect bounds(0, 0, 200, 20);
  // The arguments are the bounds, the text width and the alignment. Alignment 0 starts at the left
  // edge and is cut to the bounds, so 260 gives 200. Alignment 1 ends at the right edge: 200 - 80
  // = 120. Alignment 2 takes the whole bounds.
  EXPECT_EQ(OVUrlLabel::textFrameFor(bounds, 80, 0), QRect(0, 0, 80, 20));
  EXPECT_EQ(OVUrlLabel::textFrameFor(bounds, 260, 0), bounds);
  EXPECT_EQ(OVUrlLabel::textFrameFor(bounds, 80, 1), QRect(120, 0, 80, 20));
  EXPECT_EQ(OVUrlLabel::textFrameFor(bounds, 201, 1), bounds);  // narrower than text + 10: all of it
  EXPECT_EQ(OVUrlLabel::textFrameFor(bounds, 80, 2), bounds);
  // Unlike the click frame, this one is not cut to the bounds: a text 260 wide keeps its 260 in a
  // label 200 wide.
  EXPECT_EQ(OVUrlLabel::moveOverTextFrameFor(bounds, 260), QRect(0, 0, 260, 20));
}

TEST_F(LinkLabelTest, UrlLabelOpensItsAddressAfterTheAction) {
  OVUrlLabel label;
  label.setStringValue("Learn more");
  label.setUrl("https://example.org/learn");
  label.resize(300, 20);
  label.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));

  QObject target;
  int actions = 0;
  // The check inside the callback proves the order, which the counts after the click could not
  // show.
  label.setClickURLAction(&target, [&](QObject* sender) {
    EXPECT_EQ(sender, &label);
    EXPECT_TRUE(opened().isEmpty());  // the action goes first
    ++actions;
  });
  // No clickable area before resetAttributedString.
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(actions, 0);
  EXPECT_TRUE(opened().isEmpty());

  // This call sets up the underline, the colour and the text frame. The same click at (5, 10) did
  // nothing before it and works after it.
  label.resetAttributedString();
  EXPECT_TRUE(label.font().underline());
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 113, 0));
  ASSERT_FALSE(label.textFrame().isEmpty());
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(opened(), QList<QUrl>{QUrl("https://example.org/learn")});

  // Outside the text: nothing.
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(295, 10));
  EXPECT_EQ(actions, 1);
  // The second click of a double click: nothing more.
  QTest::mouseDClick(&label, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(opened().size(), 1);

  // Clicks disabled.
  label.setEnableClick(false);
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(actions, 1);

  // Without a usable action the address is still opened; a non-web address is not.
  label.setEnableClick(true);
  // The target is alive but the callable is empty. That must not block the address, so the count
  // goes from 0 after clear() to 1.
  label.setClickURLAction(&target, nullptr);
  opener_->clear();
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(opened().size(), 1);
  // A new address takes effect without another resetAttributedString. The count stays at 1 because
  // the file scheme is refused at click time, not when it is set.
  label.setUrl("file:///etc/passwd");
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(opened().size(), 1);

  // A null string is kept as an empty one, so readers of stringValue() do not get a null QString
  // back.
  label.setStringValue(QString());
  EXPECT_FALSE(label.stringValue().isNull());
}

TEST_F(LinkLabelTest, UrlLabelShowsTheMouseOverColourOverItsText) {
  OVUrlLabel label;
  label.setStringValue("Link");
  label.resize(300, 20);
  label.setMoveOverForegroundColor(QColor(0, 0, 255));
  label.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
  label.resetAttributedString();
  // The label is 300 wide but its text is short and starts at the left, so x = 250 is inside the
  // widget and outside the text. The moves go off, on and off the text to show that the normal
  // colour comes back.
  QTest::mouseMove(&label, QPoint(250, 10));
  EXPECT_FALSE(label.isPointerOver());
  QTest::mouseMove(&label, QPoint(4, 10));
  EXPECT_TRUE(label.isPointerOver());
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
  QTest::mouseMove(&label, QPoint(250, 10));
  EXPECT_FALSE(label.isPointerOver());
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 113, 0));
}

TEST_F(LinkLabelTest, ClickFieldsForwardSingleClicksOnly) {
  TWClickTextField field;
  field.setStringValue("My playlist");
  field.resize(200, 20);
  QObject target;
  int actions = 0;
  field.setClickTarget(&target, [&](QObject*) { ++actions; });
  // The field is never shown; QTest delivers the events straight to the widget, and no layout call
  // is needed before the click counts.
  QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(actions, 1);
  QTest::mouseDClick(&field, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(actions, 1);
  field.setEnableClick(false);
  QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(actions, 1);

  // Declared before the field that points to it, so it is destroyed after that field.
  struct Delegate : MouseActionTextFieldDelegate {
    int downs = 0;
    void mouseDownAction(MouseActionTextField*) override { ++downs; }
  } delegate;
  MouseActionTextField mouseField;
  mouseField.setText("clip");
  mouseField.setDelegate(&delegate);
  mouseField.resize(100, 20);
  QTest::mouseClick(&mouseField, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(delegate.downs, 1);
  // A press is reported to the delegate without giving the field the keyboard focus.
  EXPECT_FALSE(mouseField.hasFocus());
}

TEST_F(LinkLabelTest, PlainUrlLabelOpensItsUrlOrItsText) {
  UrlLabel label;
  label.setStringValue("https://example.org/from-text");
  label.resize(250, 20);
  // With no URL set, the label's own text is taken as the address.
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(opened(), QList<QUrl>{QUrl("https://example.org/from-text")});
  label.setUrl(QUrl("http://example.org/set"));
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(opened().last(), QUrl("http://example.org/set"));
  // A URL that is set but refused does not fall back to the text. The text is still a valid https
  // address, yet the count stays at 2.
  label.setUrl(QUrl("mailto:someone@example.org"));
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(opened().size(), 2);
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

// The plain text becomes "first and second": the first link covers positions 0 to 4, and the
// second starts at 10.
QTextDocumentFragment twoLinks() {
  return QTextDocumentFragment::fromHtml(
      "<a href=\"https://one.example.org/\">first</a> and <a href=\"https://two.example.org/\">second</a>");
}

TEST_F(LinkLabelTest, HyperlinkFieldOpensTheLinkUnderTheClick) {
  HyperlinkTextField field;
  field.setAttributedStringValue(twoLinks());
  field.resize(400, 24);
  const auto infos = field.hyperlinkInfos();
  ASSERT_EQ(infos.size(), 2);
  EXPECT_EQ(infos[0].url.toString(), "https://one.example.org/");
  EXPECT_EQ(infos[0].start, 0);
  EXPECT_EQ(infos[0].length, 5);
  // The rectangles follow the text order on one line, which leaves a gap for the click between the
  // links below.
  EXPECT_GT(infos[1].rect.left(), infos[0].rect.right());

  QTest::mouseClick(&field, Qt::LeftButton, {}, infos[1].rect.center().toPoint());
  EXPECT_EQ(opened(), QList<QUrl>{QUrl("https://two.example.org/")});
  // Between the links: nothing.
  QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(int(infos[0].rect.right()) + 8, int(infos[0].rect.center().y())));
  EXPECT_EQ(opened().size(), 1);

  // A link broken over two lines opens once.
  HyperlinkTextField narrow;
  narrow.setAttributedStringValue(
      QTextDocumentFragment::fromHtml("<a href=\"https://long.example.org/\">a link text long enough to wrap</a>"));
  // At 60 wide the single link wraps. Each line part has its own entry with its own rectangle, so
  // a click must open the link once and not once per entry.
  narrow.resize(60, 200);
  const auto parts = narrow.hyperlinkInfos();
  ASSERT_GT(parts.size(), 1);
  opener_->clear();
  QTest::mouseClick(&narrow, Qt::LeftButton, {}, parts[0].rect.center().toPoint());
  EXPECT_EQ(opened().size(), 1);

  HyperlinkTextField plain;
  plain.setStringValue("no links");
  EXPECT_TRUE(plain.hyperlinkInfos().isEmpty());
}

TEST_F(LinkLabelTest, ClickableFieldOpensOnPressAndReleaseOnTheSameLink) {
  DSClickableURLTextField field;
  field.setAttributedStringValue(twoLinks());
  field.resize(400, 24);
  // Not laid out before its cursor areas are set up (when shown).
  EXPECT_FALSE(field.urlAtMouse(QPoint(10, 8)).isValid());
  field.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
  ASSERT_EQ(field.cursorRects().size(), 2);
  const QPoint first = field.cursorRects()[0].center();
  const QPoint second = field.cursorRects()[1].center();
  EXPECT_EQ(field.urlAtMouse(first), QUrl("https://one.example.org/"));

  QTest::mousePress(&field, Qt::LeftButton, {}, first);
  // Press and release hit different links, so neither is opened.
  QTest::mouseRelease(&field, Qt::LeftButton, {}, second);
  EXPECT_TRUE(opened().isEmpty());
  QTest::mouseClick(&field, Qt::LeftButton, {}, second);
  EXPECT_EQ(opened(), QList<QUrl>{QUrl("https://two.example.org/")});

  // The delegate is asked first, and true means it has dealt with the URL. Answering false gives
  // one question and one opened address; answering true gives a second question while the opened
  // count stays at 1.
  struct Delegate : DSClickableURLTextFieldDelegate {
    bool answer = false;
    QList<QUrl> asked;
    bool textFieldOpenURL(DSClickableURLTextField*, const QUrl& url) override {
      asked.append(url);
      return answer;
    }
  } delegate;
  field.setDelegate(&delegate);
  opener_->clear();
  QTest::mouseClick(&field, Qt::LeftButton, {}, first);
  EXPECT_EQ(delegate.asked.size(), 1);
  EXPECT_EQ(opened().size(), 1);  // the delegate answered no
  delegate.answer = true;
  QTest::mouseClick(&field, Qt::LeftButton, {}, first);
  EXPECT_EQ(delegate.asked.size(), 2);
  EXPECT_EQ(opened().size(), 1);
  // The delegate is declared after the field and so is destroyed first; detaching it keeps the
  // field from holding a dangling pointer.
  field.setDelegate(nullptr);

  // Later text changes reach the layout.
  field.setStringValue("plain text now");
  EXPECT_TRUE(field.cursorRects().isEmpty());
  EXPECT_FALSE(field.urlAtMouse(first).isValid());
}

TEST_F(LinkLabelTest, CopyUrlMenuOnlyOverALinkWhenAllowed) {
  DSClickableURLTextField field;
  field.setAttributedStringValue(twoLinks());
  field.resize(400, 24);
  field.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
  // value(0) gives an empty rectangle when the list is empty, where an index would be out of
  // range.
  const QPoint first = field.cursorRects().value(0).center();
  // Copying is off until setCanCopyURLs(true), so even a point on a link gives no menu.
  EXPECT_EQ(field.menuForEvent(first), nullptr);
  field.setCanCopyURLs(true);
  EXPECT_EQ(field.menuForEvent(QPoint(395, 12)), nullptr);
  // The caller owns the returned menu, hence the unique_ptr.
  std::unique_ptr<QMenu> menu(field.menuForEvent(first));
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->title(), "Copy URL");
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), "Copy URL");
  menu->actions()[0]->trigger();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(data);
  // The clipboard gets the address in two forms, as a URL list and as plain text, so that either
  // kind of paste works.
  EXPECT_EQ(data->urls(), QList<QUrl>{QUrl("https://one.example.org/")});
  EXPECT_EQ(data->text(), "https://one.example.org/");
}

TEST_F(LinkLabelTest, LinksScrolledOutOfViewGetNoCursorArea) {
  QScrollArea area;
  area.resize(200, 60);
  auto* field = new DSClickableURLTextField;
  // The repeated padding adds 320 characters, which at 180 wide wrap over many lines and push the
  // second link below the 60-high scroll area.
  field->setAttributedStringValue(QTextDocumentFragment::fromHtml(
      "<a href=\"https://one.example.org/\">first</a>" + QString(" padding").repeated(40) +
      " <a href=\"https://two.example.org/\">second</a>"));
  field->setWordWrap(true);
  field->resize(180, 600);
  // The scroll area takes ownership of the field, so the test never deletes it.
  area.setWidget(field);
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  // Worked out again now that the field sits in its viewport: both links are laid out, but only
  // the visible one keeps an area.
  field->resetCursorRects();
  ASSERT_EQ(field->cursorRects().size(), 1);
  EXPECT_LT(field->cursorRects()[0].top(), 60);
}

}  // namespace
