// The titled group box (what each draw option paints, where the title and
// the two lines go, which controls follow the group's enabling) and the
// floating tip (line counting, sizes, links, the bubble and its panel).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

#include "DAZBox.h"
#include "FloatTipView.h"
#include "FloatTipWindow.h"

namespace {

QColor px(const QImage& img, int x, int y) { return QColor::fromRgb(img.pixel(x, y)); }

// A box on a white page, shown and painted.
struct BoxPage {
  QWidget page;
  DAZBox* box;
  BoxPage() : box(new DAZBox(&page)) {
    page.setAutoFillBackground(true);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, Qt::white);
    page.setPalette(pal);
    page.resize(220, 120);
    box->setGeometry(10, 10, 200, 100);
    page.show();
  }
  QImage shot() { return box->grab().toImage(); }
};

bool near(const QColor& a, const QColor& b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

TEST(DAZBoxTest, EachDrawOptionPaintsItsLayer) {
  BoxPage p;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.page));
  DAZBox* box = p.box;
  // As loaded: clear fill, option 0, the default baseline colour when unset.
  EXPECT_EQ(box->fillColor().alpha(), 0);
  EXPECT_EQ(box->drawOption(), 0u);

  // Option 0 with a fill colour and a title draws only the title.
  box->setFillColor(QColor(200, 0, 0));
  box->setTitle("Video");
  box->setTitleColor(QColor(0, 0, 0));
  QImage img = p.shot();
  EXPECT_EQ(px(img, 150, 60), QColor(Qt::white));
  EXPECT_EQ(px(img, 150, 99), QColor(Qt::white));
  bool titleInk = false;
  const QRect title = box->titleRect().toRect();
  for (int x = title.left(); x < title.right(); ++x)
    for (int y = title.top(); y < title.bottom(); ++y)
      if (px(img, x, y) != QColor(Qt::white)) titleInk = true;
  EXPECT_TRUE(titleInk);

  // 2: the fill colour over the bounds.
  box->setDrawOption(DAZBox::kDrawFillColor);
  img = p.shot();
  EXPECT_EQ(px(img, 150, 60), QColor(200, 0, 0));

  // 4: the gradient runs from the top edge to the bottom edge.
  box->setGradient({{0.0, QColor(0, 0, 255)}, {1.0, QColor(0, 255, 0)}});
  box->setDrawOption(DAZBox::kDrawGradient);
  img = p.shot();
  EXPECT_TRUE(near(px(img, 190, 0), QColor(0, 0, 255), 6)) << px(img, 190, 0).name().toStdString();
  EXPECT_TRUE(near(px(img, 190, 99), QColor(0, 255, 0), 6)) << px(img, 190, 99).name().toStdString();

  // 8: the pattern image stretched over the bounds, above the fill.
  QImage pattern(4, 4, QImage::Format_ARGB32);
  pattern.fill(QColor(0, 120, 0));
  box->setPattern(pattern);
  box->setDrawOption(DAZBox::kDrawFillColor | DAZBox::kDrawPattern);
  img = p.shot();
  EXPECT_EQ(px(img, 150, 60), QColor(0, 120, 0));

  // 1: the baseline along the bottom edge, in the default colour while unset.
  box->setDrawOption(DAZBox::kDrawBaseline);
  img = p.shot();
  EXPECT_EQ(px(img, 0, 99), DAZBox::defaultBaselineColor());
  EXPECT_EQ(px(img, 199, 99), DAZBox::defaultBaselineColor());
  EXPECT_EQ(px(img, 100, 98), QColor(Qt::white));
  box->setBaselineColor(QColor(10, 200, 30));
  EXPECT_EQ(px(p.shot(), 100, 99), QColor(10, 200, 30));

  // 16: the underline 7 points below the title, inset by the gap.
  box->setTitleUnderLineGap(20);
  box->setDrawOption(DAZBox::kDrawTitleUnderline);
  img = p.shot();
  const int y = int(box->titleRect().bottom() + DAZBox::kUnderlineGap);
  EXPECT_EQ(px(img, 20, y), DAZBox::titleUnderlineColor());
  EXPECT_EQ(px(img, 179, y), DAZBox::titleUnderlineColor());
  EXPECT_EQ(px(img, 19, y), QColor(Qt::white));
  EXPECT_EQ(px(img, 180, y), QColor(Qt::white));
  EXPECT_EQ(px(img, 100, y - 1), QColor(Qt::white));
  // A gap that leaves no width draws no underline.
  box->setTitleUnderLineGap(100);
  EXPECT_EQ(px(p.shot(), 100, y), QColor(Qt::white));
}

TEST(DAZBoxTest, TitleGoesToItsOffsetAndContentSitsBelowTheTitleBand) {
  BoxPage p;
  DAZBox* box = p.box;
  box->setTitle("Quality");
  box->setTitleOffset(42);
  EXPECT_EQ(box->titleRect().x(), 42);
  EXPECT_EQ(box->titleRect().y(), 0);
  EXPECT_GT(box->titleRect().width(), 20);

  box->setOffset(QSizeF(0, 0));
  const int band = int(box->titleBandHeight());
  EXPECT_EQ(box->contentView()->geometry(), QRect(0, band, 200, 100 - band));
  box->setOffset(QSizeF(8, 4));
  EXPECT_EQ(box->contentView()->geometry(), QRect(8, band + 4, 184, 100 - band - 8));
  box->resize(300, 150);
  EXPECT_EQ(box->contentView()->geometry(), QRect(8, band + 4, 284, 150 - band - 8));
  // An empty title keeps the band, so the layout does not jump.
  box->setTitle(QString());
  EXPECT_EQ(box->contentView()->geometry().top(), band + 4);

  // Nothing is painted left of the title's offset.
  box->setTitle("Quality");
  p.page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.page));
  const QImage img = p.shot();
  for (int x = 0; x < 42; ++x)
    for (int y = 0; y < band; ++y) ASSERT_EQ(px(img, x, y), QColor(Qt::white)) << x << "," << y;
}

TEST(DAZBoxTest, GroupEnablingReachesOnlyTheContentViewsDirectControls) {
  DAZBox box;
  auto* label = new QLabel("Encoder:", box.contentView());
  auto* field = new QLineEdit(box.contentView());
  auto* button = new QPushButton("Go", box.contentView());
  auto* holder = new QWidget(box.contentView());
  auto* nested = new QPushButton("Nested", holder);
  auto* titleCheck = new QCheckBox("Audio", &box);   // in the title band, not the group

  box.setGroupControlsEabled(false);
  EXPECT_FALSE(label->isEnabled());
  EXPECT_FALSE(field->isEnabled());
  EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(holder->isEnabled());      // not a control
  EXPECT_TRUE(nested->isEnabled());      // deeper than the direct children
  EXPECT_TRUE(titleCheck->isEnabled());

  box.setGroupControlsEabled(true);
  EXPECT_TRUE(label->isEnabled());
  EXPECT_TRUE(field->isEnabled());
  EXPECT_TRUE(button->isEnabled());
}

// ---- floating tip ------------------------------------------------------------------

TEST(FloatTipTest, LinesCountByWidthWithOneMoreForANearlyFullThirdLine) {
  struct Case {
    qreal q;
    int lines;
  };
  const Case cases[] = {{1.0, 1}, {0.2, 1}, {1.5, 2}, {1.9, 2}, {2.0, 2}, {2.5, 3},
                        {2.8, 3}, {2.9, 4}, {3.0, 3}, {3.95, 5}};
  for (const Case& c : cases)
    EXPECT_EQ(FloatTipView::linesForWidth(c.q * 190 - 24), c.lines) << "q = " << c.q;
}

TEST(FloatTipTest, ProperSizeIsTwoHundredWideAndAddsParagraphSpacingBetweenLines) {
  const qreal h = QFontMetricsF(FloatTipView::defaultAttributes().font).lineSpacing();
  EXPECT_EQ(FloatTipView::properSizeWithMessage(""), QSizeF(200, h));
  EXPECT_EQ(FloatTipView::properSizeWithMessage("Short"), QSizeF(200, h));
  EXPECT_EQ(FloatTipView::properSizeWithMessage("One\nTwo"), QSizeF(200, 2 * h + 6));
  // A long line wraps onto as many lines as its width asks for.
  const QString longLine(200, QLatin1Char('m'));
  const qreal w = QFontMetricsF(FloatTipView::defaultAttributes().font).horizontalAdvance(longLine);
  const int n = FloatTipView::linesForWidth(w);
  EXPECT_GT(n, 2);
  EXPECT_EQ(FloatTipView::properSizeWithMessage(longLine + "\nx"), QSizeF(200, (n + 1) * h + 6));
}

TEST(FloatTipTest, TipViewLinksOnlyPhrasesThatOccurWithValidAddresses) {
  EXPECT_EQ(FloatTipView::FloatTipViewWithMessage(QString(), {}), nullptr);

  const QString message = "Read the guide or ask support.";
  std::unique_ptr<FloatTipView> view(FloatTipView::FloatTipViewWithMessage(
      message, {{"guide", "https://example.org/guide"},
                {"support", "not a url"},
                {"missing", "https://example.org/missing"},
                {"", "https://example.org/empty"}}));
  ASSERT_TRUE(view);
  const QSizeF size = FloatTipView::properSizeWithMessage(message);
  EXPECT_EQ(view->size(), QSize(int(std::ceil(size.width())) + 46, int(std::ceil(size.height())) + 56));
  QTextBrowser* text = view->messageView();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->parentWidget(), view.get());
  EXPECT_EQ(text->geometry().topLeft(), QPoint(28, 23));
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_EQ(text->toPlainText(), message);

  auto formatAt = [&](int pos) {
    QTextCursor c(text->document());
    c.setPosition(pos + 1);
    return c.charFormat();
  };
  const QTextCharFormat guide = formatAt(int(message.indexOf("guide")));
  EXPECT_TRUE(guide.isAnchor());
  EXPECT_EQ(guide.anchorHref(), "https://example.org/guide");
  EXPECT_EQ(guide.foreground().color(), QColor(Qt::yellow));
  const QTextCharFormat support = formatAt(int(message.indexOf("support")));
  EXPECT_FALSE(support.isAnchor());
  EXPECT_EQ(support.foreground().color(), FloatTipView::defaultAttributes().foreground);
  EXPECT_FALSE(formatAt(0).isAnchor());
  // The paragraph format: first-line indent 24, paragraph spacing 6.
  const QTextBlockFormat block = text->document()->firstBlock().blockFormat();
  EXPECT_EQ(block.textIndent(), 24);
  EXPECT_EQ(block.bottomMargin(), 6);

  // Replacing the message view drops the old one.
  QPointer<QTextBrowser> old = text;
  auto* other = new QTextBrowser;
  view->setMessageView(other);
  EXPECT_EQ(view->messageView(), other);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
}

TEST(FloatTipTest, BubbleIsOutlinedInOrangeFilledDarkWithALeftArrow) {
  std::unique_ptr<FloatTipView> view(FloatTipView::FloatTipViewWithMessage("Hello", {}));
  ASSERT_TRUE(view);
  view->messageView()->hide();
  QImage img(view->size(), QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  view->render(&img);
  const int h = view->height();
  const int mid = h / 2;
  // Inside: the dark fill.
  const QColor inside = QColor::fromRgba(img.pixel(view->width() / 2, mid));
  EXPECT_TRUE(near(inside, QColor(15, 16, 20), 4)) << inside.name().toStdString();
  // The outline's outer half along the top edge (the fill covers its inner half).
  const QColor top = QColor::fromRgba(img.pixel(view->width() / 2, 2));
  EXPECT_TRUE(near(top, FloatTipView::outlineColor(), 40)) << top.name().toStdString();
  // The arrow's tip reaches 3 points in at the middle; far above it, the
  // left strip is empty.
  EXPECT_GT(qAlpha(img.pixel(4, mid)), 100);
  EXPECT_EQ(qAlpha(img.pixel(4, 5)), 0);
}

TEST(FloatTipTest, PanelShowsBesideTheControlAndGoesAwayWhenClosed) {
  EXPECT_EQ(FloatTipWindow::showMessage("Hi", nullptr, {}), nullptr);
  QWidget page;
  page.setGeometry(100, 100, 300, 200);
  auto* control = new QPushButton("?", &page);
  control->setGeometry(20, 40, 30, 20);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  EXPECT_EQ(FloatTipWindow::showMessage(QString(), control, {}), nullptr);

  QPointer<FloatTipWindow> panel = FloatTipWindow::showMessage("A tip", control, {});
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(panel->canBecomeMainWindow());
  const QPoint g = control->mapToGlobal(QPoint(0, 0));
  const QSize tip = panel->tipView()->size();
  EXPECT_EQ(panel->geometry(), QRect(g.x() + 30, g.y() + 10 - tip.height() / 2, tip.width(), tip.height()));
  EXPECT_EQ(FloatTipWindow::panelRectForControl(QRect(0, 0, 30, 20), QSize(100, 60)), QRect(30, -20, 100, 60));
  // It fades in to full opacity.
  QTest::qWait(FloatTipWindow::kFadeInMs + 150);
  EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1.0);
  panel->resignKeyWindow();
  EXPECT_TRUE(panel->isVisible());
  panel->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(panel.isNull());
}
