// The export windows' alert and small controls: the dark theme, the
// stretched frame image, buttons and labels that translate and fit their
// texts, the state images of the image button, the image column of the
// service table's cell, links and tool bar items.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "AlertDarkTheme.h"
#include "AttributedStringHyperlink.h"
#include "BackgroundView.h"
#include "ExtensionStateButton.h"
#include "ImageNamed.h"
#include "ImageStretchable.h"
#include "LocalizableButton.h"
#include "LocalizableButtonCell.h"
#include "LocalizablePopupButton.h"
#include "LocalizableTextField.h"
#include "LocalizedResources.h"
#include "MGHoverButton.h"
#include "ModalWatch.h"
#include "OVBKPopUpButtonCell.h"
#include "TestSupport.h"
#include "ThemedAlert.h"
#include "ToolbarExportExtension.h"
#include "VECustomTextFieldCell.h"

namespace {

QByteArray png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QImage solid(int w, int h, const QColor& color) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// The skinned buttons of the alert's button row, left to right.
QStringList themedTitles(ThemedAlert* alert) {
  QList<MGHoverButton*> buttons =
      alert->buttonRow()->findChildren<MGHoverButton*>(Qt::FindDirectChildrenOnly);
  std::sort(buttons.begin(), buttons.end(),
            [](MGHoverButton* a, MGHoverButton* b) { return a->x() < b->x(); });
  QStringList titles;
  for (MGHoverButton* b : buttons) titles << b->title();
  return titles;
}

TEST(ThemedAlert, DarkThemeAppliedTwiceLeavesOneSetOfThemedButtons) {
  std::unique_ptr<ThemedAlert> alert(ThemedAlert::alertWithMessageText(
      QStringLiteral("Shut down?"), QStringLiteral("Shut Down"), QStringLiteral("Cancel"),
      QString(), QStringLiteral("In 30 seconds.")));
  applyTheDarkTheme(alert.get());
  applyTheDarkTheme(alert.get());
  alert->fitToContents();
  alert->show();
  QCoreApplication::processEvents();

  // The default button at the right; the alert's own buttons hidden.
  EXPECT_EQ(themedTitles(alert.get()),
            (QStringList{QStringLiteral("Cancel"), QStringLiteral("Shut Down")}));
  for (QPushButton* own : alert->buttons())
    EXPECT_FALSE(own->isVisible()) << own->text().toStdString();
  int strips = 0;
  for (QWidget* child : alert->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (dynamic_cast<BackgroundView*>(child)) ++strips;
  EXPECT_EQ(strips, 1);
  EXPECT_EQ(alert->contentsMargins().top(), 22);

  // The colours: grey window, blue strip, dark texts.
  const QImage shot = alert->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, 5)), QColor(9, 141, 255));
  EXPECT_EQ(QColor(shot.pixel(3, shot.height() - 3)), QColor(221, 221, 221));
  EXPECT_EQ(alert->messageLabel()->palette().color(QPalette::WindowText), QColor(61, 57, 58));
  EXPECT_EQ(alert->informativeLabel()->palette().color(QPalette::WindowText), QColor(61, 57, 58));
  alert->hide();

  // A themed button ends the alert as the hidden one would.
  struct Case {
    const char* click;
    int response;
  };
  for (const Case c : {Case{"Cancel", ThemedAlert::AlternateReturn},
                       Case{"Shut Down", ThemedAlert::DefaultReturn}}) {
    testsupport::whenModalShows<ThemedAlert>([&](ThemedAlert* shown) {
      for (MGHoverButton* b : shown->buttonRow()->findChildren<MGHoverButton*>())
        if (b->title() == QLatin1String(c.click))
          QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    });
    EXPECT_EQ(alert->runModal(), c.response) << c.click;
  }
  // Escape closes it without accepting anything.
  testsupport::whenModalShows<ThemedAlert>(
      [](ThemedAlert* shown) { QTest::keyClick(shown, Qt::Key_Escape); });
  EXPECT_EQ(alert->runModal(), int(ThemedAlert::AlternateReturn));
  // Return presses the default button, also while the theme hides it.
  testsupport::whenModalShows<ThemedAlert>(
      [](ThemedAlert* shown) { QTest::keyClick(shown, Qt::Key_Return); });
  EXPECT_EQ(alert->runModal(), int(ThemedAlert::DefaultReturn));
}

TEST(ThemedAlert, AbortEndsOnlyARunningAlert) {
  std::unique_ptr<ThemedAlert> alert(ThemedAlert::alertWithMessageText(
      QStringLiteral("m"), QString(), QString(), QString(), QString()));
  ASSERT_EQ(alert->buttons().size(), 1);
  EXPECT_EQ(alert->buttons().first()->text(), QStringLiteral("OK"));
  alert->abortModal();  // not running: nothing happens
  EXPECT_FALSE(alert->isRunning());
  testsupport::whenModalShows<ThemedAlert>([](ThemedAlert* shown) { shown->abortModal(); });
  EXPECT_EQ(alert->runModal(), int(ThemedAlert::AbortReturn));
  EXPECT_FALSE(alert->isRunning());
}

TEST(ImageStretchable, CapsKeptAndMiddleWidened) {
  // 60 x 10: caps of 20 in blue and yellow, the middle 20 red then green.
  for (qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    QImage source(int(60 * ratio), int(10 * ratio), QImage::Format_ARGB32);
    QPainter p(&source);
    const int u = int(10 * ratio);
    p.fillRect(0, 0, 2 * u, source.height(), Qt::blue);
    p.fillRect(2 * u, 0, u, source.height(), Qt::red);
    p.fillRect(3 * u, 0, u, source.height(), Qt::green);
    p.fillRect(4 * u, 0, 2 * u, source.height(), Qt::yellow);
    p.end();
    source.setDevicePixelRatio(ratio);

    const QImage out = stretchableImageWithLeftCapWidth(source, 20, 100, 20);
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.width(), int(140 * ratio));
    EXPECT_EQ(out.height(), source.height());
    EXPECT_EQ(out.devicePixelRatio(), ratio);
    const int y = out.height() / 2;
    auto at = [&](qreal x) { return QColor(out.pixel(int(x * ratio), y)); };
    EXPECT_EQ(at(0), QColor(Qt::blue));
    EXPECT_EQ(at(19.5), QColor(Qt::blue));
    EXPECT_EQ(at(22), QColor(Qt::red));
    EXPECT_EQ(at(60), QColor(Qt::red));  // the red half, widened to 50
    EXPECT_EQ(at(80), QColor(Qt::green));
    EXPECT_EQ(at(118), QColor(Qt::green));
    EXPECT_EQ(at(120.5), QColor(Qt::yellow));
    EXPECT_EQ(at(139.5), QColor(Qt::yellow));
  }
  // Empty pieces stay empty; a null source gives a null image.
  const QImage capsOnly = stretchableImageWithLeftCapWidth(solid(60, 4, Qt::blue), 20, 0, 20);
  EXPECT_EQ(capsOnly.width(), 40);
  EXPECT_TRUE(stretchableImageWithLeftCapWidth(QImage(), 20, 100, 20).isNull());
}

class LocalizedControls : public ::testing::Test {
 protected:
  void SetUp() override {
    QImage normal = solid(40, 20, QColor(10, 20, 30));
    QImage hover = solid(40, 20, QColor(200, 10, 10));
    QImage disabled = solid(40, 20, QColor(120, 120, 120));
    ASSERT_NO_FATAL_FAILURE(
        resources.make("en", {{QStringLiteral("en.lproj/Localizable.strings"),
                               "\"Go\" = \"Proceed with the upload now\";\n"
                               "\"Stop\" = \"Halt\";\n"
                               "\"Public\" = \"Everyone\";\n"
                               "\"Private\" = \"Only me\";\n"
                               "\"Title\" = \"The title of the video you are about to share\";\n"
                               "\"Tip\" = \"Translated tip\";\n"},
                              {QStringLiteral("full.png"), png(normal)},
                              {QStringLiteral("full_hover.png"), png(hover)},
                              {QStringLiteral("full_disable.png"), png(disabled)},
                              {QStringLiteral("plain.png"), png(normal)},
                              {QStringLiteral("plain_hover.png"), png(hover)}}));
    platform::clearImageNamedCache();
  }
  void TearDown() override { platform::clearImageNamedCache(); }
  testsupport::LocalizedResources resources;
};

TEST_F(LocalizedControls, ButtonTranslatesAndWidensButNeverShrinks) {
  QWidget host;
  LocalizableButton button(&host);
  button.setGeometry(10, 10, 60, 30);
  button.setTitle(QStringLiteral("Go"));
  EXPECT_EQ(button.title(), QStringLiteral("Proceed with the upload now"));
  const int widened = button.width();
  EXPECT_GT(widened, 60);
  EXPECT_GE(widened, button.fontMetrics().horizontalAdvance(button.title()));
  EXPECT_EQ(button.x(), 10);

  // A shorter title keeps the wider frame.
  button.setTitle(QStringLiteral("Stop"));
  EXPECT_EQ(button.title(), QStringLiteral("Halt"));
  EXPECT_EQ(button.width(), widened);
  // An untranslated text stays as it is.
  button.setAlternateTitle(QStringLiteral("Not in the table"));
  EXPECT_EQ(button.alternateTitle(), QStringLiteral("Not in the table"));
  button.setToolTip(QStringLiteral("Tip"));
  EXPECT_EQ(button.toolTip(), QStringLiteral("Translated tip"));
  // The alternate title shows while the button is checked; the title stays.
  button.setCheckable(true);
  button.setChecked(true);
  EXPECT_EQ(button.title(), QStringLiteral("Halt"));
  EXPECT_EQ(button.attributedAlternateTitle().text, QStringLiteral("Not in the table"));
  // A text set on the button itself is its title.
  button.QPushButton::setText(QStringLiteral("Direct"));
  EXPECT_EQ(button.attributedTitle().text, QStringLiteral("Direct"));

  // A button built with its texts translates them when it wakes.
  LocalizableButton built(&host);
  built.setGeometry(0, 0, 400, 30);
  built.QPushButton::setText(QStringLiteral("Stop"));
  built.QPushButton::setToolTip(QStringLiteral("Tip"));
  built.awakeFromNib();
  EXPECT_EQ(built.title(), QStringLiteral("Halt"));
  EXPECT_EQ(built.toolTip(), QStringLiteral("Translated tip"));
  EXPECT_EQ(built.width(), 400);
}

TEST(LocalizableButtonCell, TitleSevenPointsBelowTheTopAcrossTheWidth) {
  const QRectF r = LocalizableButtonCell::titleRect(QRectF(5, 3, 120, 40), QSizeF(50, 16));
  EXPECT_EQ(r, QRectF(5, 7, 120, 16));

  // Drawn there: the title's ink starts no higher than 7 points down.
  LocalizableButtonCell cell;
  QImage canvas(120, 40, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  QPainter p(&canvas);
  AttributedString title{QStringLiteral("Upload"), {}};
  title.attributes.color = QColor(Qt::black);
  cell.drawTitle(&p, title, QRectF(0, 0, 120, 40), QApplication::font(), Qt::black);
  p.end();
  int top = -1;
  for (int y = 0; y < canvas.height() && top < 0; ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (qGray(canvas.pixel(x, y)) < 128) {
        top = y;
        break;
      }
  ASSERT_GE(top, 0);
  EXPECT_GE(top, 7);
  EXPECT_LT(top, 7 + QFontMetrics(QApplication::font()).height());
}

TEST_F(LocalizedControls, StateButtonShowsHoverAndDisabledImages) {
  QWidget host;
  struct Case {
    const char* name;
    QColor disabledShows;
  };
  for (const Case c : {Case{"full", QColor(120, 120, 120)}, Case{"plain", QColor(10, 20, 30)}}) {
    SCOPED_TRACE(c.name);
    ExtensionStateButton button(&host);
    button.setGeometry(0, 0, 40, 20);
    button.setImageNamed(QString::fromLatin1(c.name));
    ASSERT_FALSE(button.normalImage().isNull());
    EXPECT_EQ(QColor(button.currentImage().pixel(5, 5)), QColor(10, 20, 30));

    // Hover: only with the pointer inside.
    button.mouseEntered(QPoint(100, 100));
    EXPECT_FALSE(button.isMouseEntered());
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isMouseEntered());
    EXPECT_EQ(QColor(button.currentImage().pixel(5, 5)), QColor(200, 10, 10));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(QColor(button.currentImage().pixel(5, 5)), QColor(10, 20, 30));

    // Disabled: its own image, or the normal one without a "_disable" image.
    button.setEnabled(false);
    EXPECT_EQ(QColor(button.currentImage().pixel(5, 5)), c.disabledShows);
    button.mouseEntered(QPoint(10, 10));
    EXPECT_EQ(QColor(button.currentImage().pixel(5, 5)), c.disabledShows);
    // Disabled through its window, too.
    button.setEnabled(true);
    host.setEnabled(false);
    EXPECT_EQ(QColor(button.currentImage().pixel(5, 5)), c.disabledShows);
    host.setEnabled(true);
    EXPECT_EQ(QColor(button.currentImage().pixel(5, 5)), QColor(10, 20, 30));
    // What is drawn is that image.
    const QImage shot = button.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(10, 20, 30));
  }
  // Without a name there are no variants.
  ExtensionStateButton unnamed(&host);
  unnamed.setImage(solid(10, 10, Qt::blue));
  unnamed.setEnabled(false);
  EXPECT_EQ(QColor(unnamed.currentImage().pixel(1, 1)), QColor(Qt::blue));
}

TEST(ExtensionStateButton, TitleColoursAndDimmedDisabledTitle) {
  ExtensionStateButton button;
  button.setTitle(QStringLiteral("Upload"));
  button.setButtonTitleColor(QColor(31, 122, 212), 13, QColor(255, 255, 255), 11);
  EXPECT_EQ(button.attributedTitle().attributes.color, QColor(31, 122, 212));
  ASSERT_TRUE(button.attributedTitle().attributes.font.has_value());
  EXPECT_EQ(button.attributedTitle().attributes.font->pointSize(), 13);
  // No alternate title: it becomes the title, in the second colour and size.
  EXPECT_EQ(button.attributedAlternateTitle().text, QStringLiteral("Upload"));
  EXPECT_EQ(button.attributedAlternateTitle().attributes.color, QColor(255, 255, 255));
  EXPECT_EQ(button.attributedAlternateTitle().attributes.font->pointSize(), 11);

  const AttributedString title = button.attributedTitle();
  EXPECT_EQ(ExtensionStateButtonCell::titleForState(title, true, Qt::black).attributes.color,
            QColor(31, 122, 212));
  const QColor dimmed =
      *ExtensionStateButtonCell::titleForState(title, false, Qt::black).attributes.color;
  EXPECT_EQ(dimmed.rgb(), QColor(31, 122, 212).rgb());
  EXPECT_NEAR(dimmed.alphaF(), 0.5, 0.01);
  // A title without a colour is dimmed in the button's text colour.
  AttributedString plain{QStringLiteral("x"), {}};
  const QColor dimmedPlain =
      *ExtensionStateButtonCell::titleForState(plain, false, QColor(61, 57, 58)).attributes.color;
  EXPECT_EQ(dimmedPlain.rgb(), QColor(61, 57, 58).rgb());
  EXPECT_NEAR(dimmedPlain.alphaF(), 0.5, 0.01);

  button.resize(100, 30);
  EXPECT_TRUE(button.mousePointInButton(QPoint(99, 29)));
  EXPECT_FALSE(button.mousePointInButton(QPoint(100, 10)));
  EXPECT_FALSE(button.mousePointInButton(QPoint(-1, 10)));
}

TEST_F(LocalizedControls, PopupButtonTranslatesItsItems) {
  LocalizablePopupButton popup;
  popup.addItem(QStringLiteral("Public"));  // as built
  popup.awakeFromNib();
  popup.addItemsWithTitles({QStringLiteral("Private"), QStringLiteral("Friends")});
  popup.insertItemWithTitle(QStringLiteral("Stop"), 0);
  EXPECT_EQ(popup.itemTitles(),
            (QStringList{QStringLiteral("Halt"), QStringLiteral("Everyone"),
                         QStringLiteral("Only me"), QStringLiteral("Friends")}));
  popup.setTitle(QStringLiteral("Private"));
  EXPECT_EQ(popup.title(), QStringLiteral("Only me"));
  EXPECT_EQ(popup.count(), 4);
  popup.setTitle(QStringLiteral("Unlisted"));
  EXPECT_EQ(popup.title(), QStringLiteral("Unlisted"));
  EXPECT_EQ(popup.itemTitles().last(), QStringLiteral("Unlisted"));
}

TEST_F(LocalizedControls, TextFieldTranslatesAndGrowsOnlyWhenTheTextDoesNotFit) {
  QWidget host;
  LocalizableTextField field(&host);
  field.setGeometry(0, 0, 300, 30);
  field.setStringValue(QStringLiteral("Stop"));
  EXPECT_EQ(field.stringValue(), QStringLiteral("Halt"));
  EXPECT_EQ(field.size(), QSize(300, 30));

  field.setGeometry(0, 0, 40, 12);
  field.setText(QStringLiteral("Title"));
  field.awakeFromNib();
  EXPECT_EQ(field.stringValue(), QStringLiteral("The title of the video you are about to share"));
  EXPECT_GE(field.width(), field.fontMetrics().horizontalAdvance(field.stringValue()));
  EXPECT_GE(field.height(), field.fontMetrics().height());
}

TEST(VECustomTextFieldCell, ImageColumnThenText) {
  VECustomTextFieldCell cell;
  cell.setStringValue(QStringLiteral("YouTube"));
  cell.setTextColor(Qt::black);
  cell.setDrawsBackground(true);
  cell.setBackgroundColor(QColor(182, 221, 255));
  const QRectF frame(0, 0, 200, 48);
  const qreal line = cell.sizeOfString(cell.stringValue()).height();

  const VECustomTextFieldCell::Layout layout = cell.layoutForFrame(frame, QSizeF(32, 32));
  EXPECT_EQ(layout.imageRect, QRectF(8, 8, 32, 32));
  EXPECT_EQ(layout.textRect.x(), 48);
  EXPECT_EQ(layout.textRect.height(), line);
  EXPECT_EQ(layout.textRect.y(), line);
  // An odd difference rounds the image's bottom edge down the view.
  EXPECT_EQ(cell.layoutForFrame(QRectF(0, 10, 100, 48), QSizeF(16, 31)).imageRect.top(),
            10 + 40 - 31);

  cell.setImage(solid(32, 32, QColor(230, 30, 30)));
  QImage canvas(200, 48, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  QPainter p(&canvas);
  cell.drawWithFrame(&p, frame);
  p.end();
  EXPECT_EQ(QColor(canvas.pixel(4, 24)), QColor(182, 221, 255));  // background left of the image
  EXPECT_EQ(QColor(canvas.pixel(24, 24)), QColor(230, 30, 30));   // the image
  // The text's ink lies right of the column, not over the image.
  int firstInk = -1;
  for (int x = 41; x < 200 && firstInk < 0; ++x)
    for (int y = 0; y < 48; ++y)
      if (qGray(canvas.pixel(x, y)) < 100) {
        firstInk = x;
        break;
      }
  EXPECT_GE(firstInk, 48);

  // A copy keeps the image.
  VECustomTextFieldCell copy(cell);
  EXPECT_FALSE(copy.image().isNull());
}

TEST(AttributedStringHyperlink, BlueUnderlinedTextLeadingToTheAddress) {
  const HyperlinkString link = hyperlinkFromString(
      QStringLiteral("Watch <it>"), QUrl(QStringLiteral("https://example.com/v?a=1&b=\"2\"")));
  EXPECT_EQ(link.text.text, QStringLiteral("Watch <it>"));
  EXPECT_EQ(link.link, QStringLiteral("https://example.com/v?a=1&b=%222%22"));
  EXPECT_EQ(link.text.attributes.color, QColor(0, 0, 255));
  EXPECT_TRUE(link.text.attributes.underline);
  const QTextCharFormat format = link.charFormat();
  EXPECT_TRUE(format.isAnchor());
  EXPECT_EQ(format.anchorHref(), link.link);
  EXPECT_TRUE(format.fontUnderline());
  const QString html = link.toHtml();
  EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://example.com/v?a=1&amp;b=%222%22\"")))
      << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("Watch &lt;it&gt;")));
}

TEST(ToolbarExportExtension, ItemWithIdentifier) {
  QToolBar bar;
  QAction* first = bar.addAction(QStringLiteral("One"));
  first->setObjectName(QStringLiteral("upload"));
  QAction* second = bar.addAction(QStringLiteral("Two"));
  second->setObjectName(QStringLiteral("upload"));
  QAction* other = bar.addAction(QStringLiteral("Three"));
  other->setObjectName(QStringLiteral("signin"));

  EXPECT_EQ(itemWithIdentifier(&bar, QStringLiteral("upload")), first);
  EXPECT_EQ(itemWithIdentifier(&bar, QStringLiteral("signin")), other);
  EXPECT_EQ(itemWithIdentifier(&bar, QStringLiteral("none")), nullptr);
  EXPECT_EQ(itemWithIdentifier(&bar, QVariant()), nullptr);
  EXPECT_EQ(itemWithIdentifier(&bar, QVariant(5)), nullptr);
  EXPECT_EQ(itemWithIdentifier(nullptr, QStringLiteral("upload")), nullptr);
}

TEST(OVBKPopUpButtonCell, FrameImageStretchedToTheCell) {
  platform::clearImageNamedCache();
  const QImage source = platform::imageNamed(QStringLiteral("FramePopButtonCell"), 1);
  ASSERT_FALSE(source.isNull());
  const QImage frame = OVBKPopUpButtonCell::frameImageForWidth(150);
  ASSERT_FALSE(frame.isNull());
  EXPECT_EQ(frame.width() / frame.devicePixelRatio(), 150);
  EXPECT_EQ(frame.height(), source.height() * frame.devicePixelRatio() / source.devicePixelRatio());

  // Drawn first, then the title over it.
  OVBKPopUpButtonCell cell;
  cell.setTitle(QStringLiteral("Public"));
  QImage canvas(150, int(source.height() / source.devicePixelRatio()), QImage::Format_ARGB32);
  canvas.fill(Qt::transparent);
  QPainter p(&canvas);
  cell.drawInteriorWithFrame(&p, QRectF(canvas.rect()));
  p.end();
  EXPECT_GT(qAlpha(canvas.pixel(75, canvas.height() / 2)), 200);      // the frame's white middle
  EXPECT_EQ(qAlpha(canvas.pixel(0, 0)), qAlpha(source.pixel(0, 0)));  // its rounded corner
}

}  // namespace
