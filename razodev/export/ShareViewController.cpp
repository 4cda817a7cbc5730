/*
 * Builds the sign-in sheet in code and hands out its parts through accessors, each of which builds
 * the sheet anew when the guarded pointer to it has gone null. That happens when a parent window
 * is destroyed, since Qt deletes children with their parent. The Quit button and the Escape
 * shortcut both lead to closeShareViewWindow, and releaseSheetFrom takes the same path before it
 * detaches a visible sheet.
 */
#include "ShareViewController.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPalette>
#include <QShortcut>
#include <QVBoxLayout>

#include "Bundle.h"
#include "MGHoverButton.h"

namespace {
// Inside the export window (720 x 470) that it is shown over.
constexpr int kSheetWidth = 700;
constexpr int kPageHeight = 420;
// The strip's margins and button together: 8 + 28 + 8 = 44, which makes the sheet 420 + 44 = 464
// high.
constexpr int kButtonStripHeight = 44;
}  // namespace

ShareViewController* ShareViewController::existing = nullptr;

ShareViewController* ShareViewController::sharedShareViewController() {
  static ShareViewController* shared = new ShareViewController;
  existing = shared;
  return shared;
}

ShareViewController::ShareViewController() { buildSheet(); }

QDialog* ShareViewController::authWindow() {
  if (!authorWnd_) buildSheet();
  return authorWnd_;
}

QWidget* ShareViewController::authWebView() {
  if (!authorWnd_) buildSheet();
  return authorbkView_;
}

MGHoverButton* ShareViewController::quitButton() {
  if (!authorWnd_) buildSheet();
  return quitShareViewBtn_;
}

void ShareViewController::releaseSheetFrom(QWidget* window) {
  // Reads the pointer itself rather than calling sharedShareViewController, so that a closing
  // window does not create a sheet just to release it.
  if (!existing || !window || !existing->authorWnd_) return;
  QDialog* sheet = existing->authorWnd_;
  // (isAncestorOf stops at the sheet, a window of its own.)
  QWidget* parent = sheet->parentWidget();
  while (parent && parent != window) parent = parent->parentWidget();
  if (!parent) return;
  if (sheet->isVisible()) existing->closeShareViewWindow();
  // Without a parent the sheet is no longer among the children Qt deletes with the window.
  sheet->setParent(nullptr, Qt::Dialog);
}

void ShareViewController::buildSheet() {
  authorWnd_ = new QDialog(nullptr, Qt::Sheet);
  authorWnd_->setObjectName(QStringLiteral("ShareViewController"));
  authorWnd_->setWindowModality(Qt::WindowModal);
  authorWnd_->setFixedSize(kSheetWidth, kPageHeight + kButtonStripHeight);
  QPalette pal = authorWnd_->palette();
  pal.setColor(QPalette::Window, QColor(221, 221, 221));
  authorWnd_->setPalette(pal);
  authorWnd_->setAutoFillBackground(true);

  auto* column = new QVBoxLayout(authorWnd_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  authorbkView_ = new QWidget(authorWnd_);
  authorbkView_->setObjectName(QStringLiteral("authWebView"));
  authorbkView_->setFixedSize(kSheetWidth, kPageHeight);
  QPalette white = authorbkView_->palette();
  white.setColor(QPalette::Window, Qt::white);
  authorbkView_->setPalette(white);
  authorbkView_->setAutoFillBackground(true);
  column->addWidget(authorbkView_);

  auto* strip = new QHBoxLayout;
  strip->setContentsMargins(12, 8, 12, 8);
  strip->addStretch(1);
  quitShareViewBtn_ = new MGHoverButton(authorWnd_);
  quitShareViewBtn_->setObjectName(QStringLiteral("quitShareViewBtn"));
  quitShareViewBtn_->setButtonDisplayType(4);
  quitShareViewBtn_->setFixedSize(90, 28);
  strip->addWidget(quitShareViewBtn_);
  column->addLayout(strip);

  connect(quitShareViewBtn_, &MGHoverButton::clicked, this,
          &ShareViewController::closeShareViewWindow);
  // Escape ends the sheet as Quit does, whichever part of it has the
  // keyboard: the sign-in page, once clicked, keeps the key to itself and
  // the dialog would never see it.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), authorWnd_);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &ShareViewController::closeShareViewWindow);
  // Comes last because it needs the button, and runs for a rebuilt sheet too, whose new button has
  // to be given its title.
  awakeFromNib();
}

void ShareViewController::awakeFromNib() {
  quitShareViewBtn_->setTitle(platform::LocalizedString(QStringLiteral("Quit")));
}

void ShareViewController::closeShareViewWindow() {
  if (!authorWnd_) return;
  // done(0) also emits finished with code 0, which hide() alone would not do.
  authorWnd_->done(0);
  authorWnd_->hide();
}
