#include "AboutWindowCtrl.h"

#include "AppIcon.h"
#include "BackgroundView.h"
#include "Bundle.h"
#include "CommonFunUI.h"
#include "OVUrlLabel.h"
#include "TextFieldFont.h"
#include "WindowAccessoryView.h"
#include "WindowCommon.h"

#include <QLabel>
#include <QPalette>
#include <QShortcut>
#include <QWidget>

namespace {

const QColor kText(52, 49, 58);
const QColor kLink(255, 113, 0);
const QColor kTitleBar(9, 141, 255);
const QColor kWindowBackground(221, 221, 221);

constexpr int kWidth = 480;
constexpr int kHeight = 330;

// The table's text for a key. Keys that are names rather than English text
// ("learnmore") give an empty text when the table has no translation.
QString localized(const QString& key, const QString& english = QString()) {
  const QString table = AboutWindowCtrl::localizationTable();
  const QString text = platform::Bundle::main().localizedString(key, english, table);
  return english.isEmpty() && text == key ? QString() : text;
}

QString info(const QString& key) { return CommonFunUI::bundleForKey(key).toString(); }

void setTextColor(QWidget* label, const QColor& color) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
}

QLabel* textField(QWidget* parent, const QRect& frame, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(frame);
  label->setAlignment(alignment);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

AboutWindowCtrl::AboutWindowCtrl() {
  loadWindow();
  windowDidLoad();
}

AboutWindowCtrl::~AboutWindowCtrl() { delete window_; }

void AboutWindowCtrl::loadWindow() {
  // The window as laid out; the title strip is added over its top.
  window_ = new QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowCloseButtonHint);
  window_->setObjectName(QStringLiteral("AboutWindow"));
  window_->setFixedSize(kWidth, kHeight);

  iconImageView_ = new QLabel(window_);
  iconImageView_->setGeometry(28, 56, 112, 112);
  iconImageView_->setAlignment(Qt::AlignCenter);
  iconImageView_->setPixmap(AppIcon::pixmap(112));

  const int x = 164;
  const int w = kWidth - x - 24;
  displayBrand_ = textField(window_, QRect(x, 36, w, 16));
  displayName_ = textField(window_, QRect(x, 50, w, 40));
  displayVersion_ = textField(window_, QRect(x, 92, w, 18));
  companyInfo_ = textField(window_, QRect(x, 118, w, 64), Qt::AlignLeft | Qt::AlignTop);
  companyInfo_->setWordWrap(true);
  learnMore_ = textField(window_, QRect(x, 186, w, 36), Qt::AlignLeft | Qt::AlignTop);
  learnMore_->setWordWrap(true);
  homePage_ = new OVUrlLabel(window_);
  homePage_->setGeometry(x, 228, w, 20);
  productPage_ = new OVUrlLabel(window_);
  productPage_->setGeometry(x, 252, w, 20);
  copyright_ = textField(window_, QRect(24, kHeight - 40, kWidth - 48, 20), Qt::AlignCenter);
  companyLogoImageView_ = new QLabel(window_);
  companyLogoImageView_->setGeometry(28, 180, 112, 40);

  // Escape closes the window, as it does any dialog.
  auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
  close->setContext(Qt::WindowShortcut);
  QObject::connect(close, &QShortcut::activated, window_, &QWidget::close);

  titleBarView_ = new BackgroundView;
  titleBarView_->resize(kWidth, int(kTitleStripHeight));
  lblWindowTitle_ = new QLabel(titleBarView_);
  lblWindowTitle_->setTextFormat(Qt::PlainText);
  lblWindowTitle_->setAlignment(Qt::AlignCenter);
  lblWindowTitle_->setGeometry(0, 0, kWidth, int(kTitleStripHeight));
}

void AboutWindowCtrl::windowDidLoad() {
  // 1. Title bar and window background.
  titleBarView_->setBackgroundColor(kTitleBar, false);
  titleBarView_->setBoundsToMask(BackgroundView::MaskMinY);
  addViewToTitleBarEX(window_, titleBarView_, 0, kTitleStripHeight);
  zoomButtonHidden(window_, true);
  miniButtonHidden(window_, true);
  QPalette p = window_->palette();
  p.setColor(QPalette::Window, kWindowBackground);
  window_->setPalette(p);
  window_->setAutoFillBackground(true);

  // 2. Window title.
  const QString title = localized(QStringLiteral("About"), QStringLiteral("About"));
  lblWindowTitle_->setFont(systemFontOfSize(13));
  setTextColor(lblWindowTitle_, Qt::white);
  lblWindowTitle_->setText(title);
  window_->setWindowTitle(title);

  // 3. No brand line, no company logo.
  displayBrand_->setHidden(true);
  companyLogoImageView_->setHidden(true);

  // 4. Name.
  displayName_->setFont(systemFontOfSize(28));
  setTextColor(displayName_, kText);
  displayName_->setText(info(QStringLiteral("CFBundleName")));

  // 5. Version.
  const QString versionLabel = localized(QStringLiteral("Version:"), QStringLiteral("Version:"));
  const QString version = info(QStringLiteral("CFBundleVersion"));
  displayVersion_->setFont(systemFontOfSize(12));
  setTextColor(displayVersion_, kText);
  displayVersion_->setText(version.isEmpty() ? QString() : QStringLiteral("%1 %2").arg(versionLabel, version));

  // 6. Introduction.
  companyInfo_->setFont(systemFontOfSize(12));
  setTextColor(companyInfo_, kText);
  companyInfo_->setText(localized(QStringLiteral("CFBundleCompanyIntroduction")));

  // 7. Learn-more line, only when the table has one.
  const QString learn = localized(QStringLiteral("learnmore"));
  if (!learn.isEmpty()) {
    learnMore_->setFont(systemFontOfSize(12));
    learnMore_->setText(learn);
    setTextColor(learnMore_, kText);
  }

  // 8, 9. Links.
  setupLink(homePage_, QStringLiteral("HomePageURL"), QStringLiteral("Homepage"), QStringLiteral("Homepage"));
  setupLink(productPage_, QStringLiteral("ProductPageURL"), QStringLiteral("ProductOverview"),
            QStringLiteral("Product Overview"));

  // 10. Copyright.
  copyright_->setFont(systemFontOfSize(12));
  setTextColor(copyright_, kText);
  copyright_->setText(info(QStringLiteral("NSHumanReadableCopyright")));
}

void AboutWindowCtrl::setupLink(OVUrlLabel* link, const QString& urlKey, const QString& textKey,
                                const QString& english) {
  const QString url = info(urlKey);
  link->setUrl(url);
  link->setFont(systemFontOfSize(12));
  // A link without an address is no link: its text stays off.
  link->setStringValue(url.isEmpty() ? QString() : localized(textKey, english));
  link->setNormalForegroundColor(kLink);
  link->resetAttributedString();
}

void AboutWindowCtrl::showWindow() {
  if (!window_->isVisible()) moveWindowToCenter(window_, QRectF());
  window_->show();
  window_->raise();
  window_->activateWindow();
}
