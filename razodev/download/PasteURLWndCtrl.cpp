/*
 * Lays out a fixed-size dialog by hand and sends both the Download button and Return in the
 * address field through one check. Text that passes ends the modal loop with 1; text that fails
 * only reveals a warning label that starts hidden. Closing the window ends the loop with 0. The
 * address is not part of the result code: it stays in the field, so the caller reads it with
 * getURL() after showModal() has returned 1.
 */
#include "PasteURLWndCtrl.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include "BackgroundView.h"
#include "Bundle.h"
#include "DialogPlacement.h"
#include "MGHoverButton.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

constexpr const char* kExampleVideo = "https://www.youtube.com/watch?v=aqz-KE-bpKQ";
constexpr const char* kExamplePlaylist =
    "https://www.youtube.com/watch?v=aqz-KE-bpKQ&list=PL590L5WQmH8fJ54F369BLDSqIwcs-TCfs";

QColor textColor() { return QColor(52, 49, 58); }

// The address as one unbreakable word that may begin a line: an invisible
// break opportunity in front, invisible word joiners after the characters a
// line may otherwise break at ("aqz-" | "KE-bpKQ").
QString unbreakable(const QString& address) {
  // For display only: "z-K" comes out as break mark, "z", "-", joiner, "K", so the text no longer
  // equals the address and must not be opened or compared.
  QString out(QChar(0x200B));
  for (QChar c : address) {
    out += c;
    if (QStringLiteral("-/?&=.").contains(c)) out += QChar(0x2060);
  }
  return out;
}

}  // namespace

PasteURLWndCtrl::PasteURLWndCtrl(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PasteURLWnd"));
  setModal(true);
  setFixedSize(kWidth, kHeight);
  // The child widgets must exist before setupControlUI(), which dereferences them; as children of
  // this dialog they are deleted with it.
  titleBarView_ = new BackgroundView(this);
  lblWinTitle_ = new QLabel(this);
  lblCopyURL_ = new QLabel(this);
  txtURL_ = new QLineEdit(this);
  lblInvalidURL_ = new QLabel(this);
  btnDownload_ = new MGHoverButton(this);
  setupControlUI();
  connect(btnDownload_, &QAbstractButton::clicked, this, [this] { clickDownload(); });
  connect(txtURL_, &QLineEdit::returnPressed, this, [this] { clickDownload(); });
}

PasteURLWndCtrl::~PasteURLWndCtrl() = default;

void PasteURLWndCtrl::setupControlUI() {
  setUpDialogChrome(this, titleBarView_, lblWinTitle_);
  titleBarView_->setBottomLineColor(QColor(9, 141, 255), false);
  lblWinTitle_->setText(localized("Paste URL"));
  setWindowTitle(lblWinTitle_->text());

  // palette() gives a copy, so the changed colour takes effect only through setPalette().
  auto colour = [](QLabel* label, const QColor& c) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, c);
    label->setPalette(pal);
  };
  lblCopyURL_->setText(localized("Copy and paste URL:"));
  colour(lblCopyURL_, textColor());
  lblCopyURL_->setGeometry(24, 40, kWidth - 48, 20);

  txtURL_->setGeometry(24, 66, kWidth - 48, 28);
  txtURL_->setPlaceholderText(QString::fromLatin1(kExamplePlaylist));

  lblInvalidURL_->setText(localized("Invalid URL, you need to copy the URL like:") +
                          unbreakable(QString::fromLatin1(kExampleVideo)));
  lblInvalidURL_->setWordWrap(true);
  lblInvalidURL_->setAutoFillBackground(true);
  QPalette pal = lblInvalidURL_->palette();
  pal.setColor(QPalette::WindowText, textColor());
  pal.setColor(QPalette::Window, dialogBackgroundColor());
  lblInvalidURL_->setPalette(pal);
  QFont small = lblInvalidURL_->font();
  small.setPixelSize(11);
  lblInvalidURL_->setFont(small);
  lblInvalidURL_->setGeometry(24, 100, kWidth - 48, 40);
  lblInvalidURL_->hide();

  btnDownload_->setButtonDisplayType(5);
  btnDownload_->setTitle(localized("Download"));
  // Anchored to the bottom right corner: x = 480 - 24 - 120 = 336 and y = 200 - 16 - 30 = 154,
  // below the warning label, which ends at 140.
  btnDownload_->setGeometry(kWidth - 24 - 120, kHeight - 16 - 30, 120, 30);
}

bool PasteURLWndCtrl::isAcceptableURL(const QString& text) {
  if (text.size() < 9) return false;
  for (const char* prefix : {"http://", "https://", "www."})
    if (text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) return true;
  return false;
}

QString PasteURLWndCtrl::getURL() const { return txtURL_->text(); }

void PasteURLWndCtrl::clickDownload() {
  if (isAcceptableURL(getURL())) {
    hide();
    done(1);
    return;
  }
  lblInvalidURL_->show();
}

// QDialog calls this for Esc and for the close button, so both end exec() with 0.
void PasteURLWndCtrl::reject() {
  hide();
  done(0);
}

int PasteURLWndCtrl::showModal() {
  // Moved before exec() so that the window opens in place; with no primary screen, placement is
  // left to Qt.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  return exec() == 1 ? 1 : 0;
}
