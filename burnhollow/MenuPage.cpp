/*
 * Builds and keeps the contents of one menu page as dictionaries, and works out the rectangles of
 * its frames, buttons and titles. Adding a frame lays out all frames again, while the page type
 * decides which buttons exist and where they stand. A title gets default attributes and a measured
 * rectangle only where it brings none. Buttons and paths are read and set under the mutex; the
 * frame and title lists are not locked, so their users must keep to one thread or arrange their
 * own locking.
 */
#include "MenuPage.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace {

// The frame grid.
constexpr double kAreaLeft = 150.0;
constexpr double kAreaWidth = 450.0;
constexpr double kAreaTop = 340.0;  // page coordinates: y grows upwards
constexpr double kAreaHeight = 250.0;
constexpr double kFrameWidth = 120.0;
constexpr double kFrameHeight = 90.0;
// The preview fills the frame up to an even border: 10 + 100 + 10 = 120 across and 7 + 76 + 7 = 90
// down.
constexpr double kVideoInsetX = 10.0;
constexpr double kVideoInsetY = 7.0;
constexpr double kVideoWidth = 100.0;
constexpr double kVideoHeight = 76.0;

// The buttons.
constexpr double kButtonSize = 50.0;
constexpr double kButtonY = 60.0;
// The buttons stand 60 apart, which leaves a gap of 10 between buttons 50 wide.
constexpr double kPlayX = 450.0;
constexpr double kPreviousX = 510.0;
constexpr double kNextX = 570.0;

// Replaces only the rectangle; other entries, such as the button's image, stay. A missing button
// starts as an empty map.
QVariantMap buttonAt(std::optional<QVariantMap> button, double x) {
  QVariantMap b = button.value_or(QVariantMap());
  b.insert(kMenuButtonRectKey, QRectF(x, kButtonY, kButtonSize, kButtonSize));
  return b;
}

// QVariant's == can convert between types, so an int 1 would equal a double 1.0; comparing the
// types first rules that out.
bool sameItem(const QVariant& a, const QVariant& b) {
  return a.metaType() == b.metaType() && a == b;
}

}  // namespace

MenuPage::MenuPage(const QString& templateName, int ratioType)
    : templateName_(templateName), ratioType_(ratioType) {}

std::shared_ptr<MenuPage> MenuPage::initWithTemplateName(const QString& templateName,
                                                         int ratioType) {
  return std::make_shared<MenuPage>(templateName, ratioType);
}

void MenuPage::changeTemplateName(const QString& name) { templateName_ = name; }

void MenuPage::changeAspectRatio(int ratioType) { ratioType_ = ratioType; }

QVariantMap MenuPage::addFrameWithItem(const QVariant& item) {
  QVariantMap frame;
  frame.insert(kMenuFrameItemKey, item);
  frames_.append(frame);
  autosetFrame();
  // Read back from the list, because autosetFrame() has just added the rectangles to the stored
  // frame and not to the local one. The caller gets a copy.
  return frames_.last();
}

void MenuPage::autosetFrame() {
  const unsigned n = static_cast<unsigned>(frames_.size());
  // With no frames, n - 1 would wrap around and the column count, a divisor below, would be 0.
  if (n == 0) return;
  // Unsigned arithmetic as the layout was defined: one frame gives one
  // column, one row; more give two columns and at most two rows (frames
  // after the fourth continue the grid below the area).
  const unsigned rows = std::min((n - 1) / 2 + 1, 2u);
  const unsigned columns = n < 2 ? n % 2 : 2;
  const double cellWidth = kAreaWidth / columns;
  const double cellHeight = kAreaHeight / rows;
  for (unsigned i = 0; i < n; ++i) {
    const unsigned c = i % columns;
    const unsigned r = i / columns;
    // One frame has a cell of 450 x 250 and lands at (315, 170). With three, the cells are 225 x
    // 125: the first lands at (202, 232), from 202.5 and 232.5 cut to whole numbers, and the third
    // below it at (202, 107).
    const double x = std::trunc(c * cellWidth + kAreaLeft + (cellWidth - kFrameWidth) / 2);
    const double y = std::trunc(kAreaTop - (r + 1) * cellHeight + (cellHeight - kFrameHeight) / 2);
    // A reference, so the rectangles go into the stored frame and its item and other entries are
    // kept.
    QVariantMap& frame = frames_[static_cast<int>(i)];
    frame.insert(kMenuFrameRectKey, QRectF(x, y, kFrameWidth, kFrameHeight));
    frame.insert(kMenuFrameVideoRectKey,
                 QRectF(std::trunc(x + kVideoInsetX), std::trunc(y + kVideoInsetY), kVideoWidth,
                        kVideoHeight));
  }
}

bool MenuPage::removeFrame(const QVariant& item) {
  for (int i = 0; i < frames_.size(); ++i) {
    if (sameItem(frames_[i].value(kMenuFrameItemKey), item)) {
      frames_.removeAt(i);
      return true;
    }
  }
  return false;
}

void MenuPage::setMenuPageType(int type) {
  // The mutex is not recursive: work on the members here, not through btnPlay() or the other
  // locked accessors.
  std::lock_guard lock(mutex_);
  btnPlay_ = buttonAt(btnPlay_, kPlayX);
  switch (type) {
    case kPageFirst:
      btnNext_ = buttonAt(btnNext_, kNextX);
      // Drops the whole dictionary, image included; a later change to a type with this button
      // starts again with just the rectangle.
      btnPre_.reset();
      break;
    case kPageMiddle:
      btnNext_ = buttonAt(btnNext_, kNextX);
      btnPre_ = buttonAt(btnPre_, kPreviousX);
      break;
    case kPageLast:
      btnNext_.reset();
      btnPre_ = buttonAt(btnPre_, kPreviousX);
      break;
    case kPageOnly:
      btnNext_.reset();
      btnPre_.reset();
      break;
    default:
      break;
  }
}

QVariantMap MenuPage::addTitle(const QVariantMap& title) {
  QVariantMap stored = title;
  QVariantMap attributes;
  // The key's presence decides: attributes that are given but hold no font are not completed, and
  // the text is then measured in the application's font.
  if (stored.contains(kMenuTitleAttributeKey)) {
    attributes = stored.value(kMenuTitleAttributeKey).toMap();
  } else {
    QFont font = QGuiApplication::font();
    font.setPixelSize(kDefaultTitlePixelSize);
    attributes.insert(kMenuTextFontKey, font);
    attributes.insert(kMenuTextColorKey, QColor(Qt::white));
    stored.insert(kMenuTitleAttributeKey, attributes);
    stored.insert(kMenuTitleFontNameKey, font.family());
  }
  if (!stored.contains(kMenuTitleRectKey)) {
    const QVariant fontValue = attributes.value(kMenuTextFontKey);
    QFont font = fontValue.canConvert<QFont>() ? fontValue.value<QFont>() : QGuiApplication::font();
    const QFontMetricsF metrics(font);
    const QString text = stored.value(kMenuTitleKey).toString();
    const double width = metrics.horizontalAdvance(text);
    const double height = metrics.height();
    // Text measuring 200 x 44 gets the rectangle (350, 303, 200, 44).
    stored.insert(kMenuTitleRectKey,
                  QRectF(kTitleCentreX - width / 2, kTitleCentreY - height / 2, width, height));
  }
  titles_.append(stored);
  return stored;
}

bool MenuPage::removeTitle(const QVariantMap& title) {
  for (int i = 0; i < titles_.size(); ++i) {
    // Compares every entry, so pass the title as addTitle() returned it; the map first handed in
    // may lack the attributes and rectangle added there.
    if (titles_[i] == title) {
      titles_.removeAt(i);
      return true;
    }
  }
  return false;
}

bool MenuPage::changeTitle(const QVariantMap& title, int index) {
  if (index < 0 || index >= titles_.size()) return false;
  titles_[index] = title;
  return true;
}

void MenuPage::setCustomerBGImage(const QString& path) {
  if (path.isEmpty()) return;
  // Path and flag change under one lock, so getCustomerBGImage() cannot see one without the other.
  std::lock_guard lock(mutex_);
  bkgImagePath_ = path;
  customerBGImage_ = true;
}

QString MenuPage::getCustomerBGImage() const {
  std::lock_guard lock(mutex_);
  return customerBGImage_ ? bkgImagePath_ : QString();
}

QVariantMap MenuPage::btnPlay() const {
  // Hands out a copy; a change to it reaches the page only through setBtnPlay().
  std::lock_guard lock(mutex_);
  return btnPlay_;
}

void MenuPage::setBtnPlay(const QVariantMap& button) {
  std::lock_guard lock(mutex_);
  btnPlay_ = button;
}

std::optional<QVariantMap> MenuPage::btnPre() const {
  std::lock_guard lock(mutex_);
  return btnPre_;
}

void MenuPage::setBtnPre(const std::optional<QVariantMap>& button) {
  std::lock_guard lock(mutex_);
  btnPre_ = button;
}

std::optional<QVariantMap> MenuPage::btnNext() const {
  std::lock_guard lock(mutex_);
  return btnNext_;
}

void MenuPage::setBtnNext(const std::optional<QVariantMap>& button) {
  std::lock_guard lock(mutex_);
  btnNext_ = button;
}

QString MenuPage::bkgImagePath() const {
  std::lock_guard lock(mutex_);
  return bkgImagePath_;
}

void MenuPage::setBkgImagePath(const QString& path) {
  std::lock_guard lock(mutex_);
  bkgImagePath_ = path;
}

QString MenuPage::bkgMusicPath() const {
  std::lock_guard lock(mutex_);
  return bkgMusicPath_;
}

void MenuPage::setBkgMusicPath(const QString& path) {
  std::lock_guard lock(mutex_);
  bkgMusicPath_ = path;
}
