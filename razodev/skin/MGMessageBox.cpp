/*
 * Builds and runs alert boxes with an icon, a message, a note or link, an optional check box and
 * up to three buttons, either as a blocking modal run or as a sheet that reports through a
 * callback. Setters load the controls on first use; the static operations chain such setters and
 * finish with runModal or beginSheet. Control frames are stored in frames_ with y growing upwards
 * and turned into widget coordinates when applied, so a control is moved by changing its stored
 * frame. Clicks, keys and closing lead to stopModal or endSheet, where ended_ lets the first
 * answer count and drops later ones.
 */
#include "MGMessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

#include "BackgroundView.h"
#include "Bundle.h"
#include "IM_Logger.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MainThread.h"
#include "OVUrlLabel.h"
#include "UIManager.h"
#include "WindowAccessoryView.h"
#include "WindowCommon.h"

namespace {

const QColor kDarkText(52, 49, 58);
const QColor kStripBlue(9, 141, 255);

// The box's own layout for its default size (box coordinates, y up).
const QRect kImageFrame(28, 84, 64, 64);
// With y up, the message spans 106 to 150 and the note below it 72 to 102, which leaves 4 between
// them.
const QRect kMessageFrame(110, 106, 326, 44);
const QRect kNoteFrame(110, 72, 326, 30);
// Overlaps the note's frame (62 to 82 against 72 to 102), so a box with a check box has little
// room for a note.
const QRect kCheckFrame(110, 62, 326, 20);
// The buttons are 110 wide with 10 between them: 330 to 440, 210 to 320 and 90 to 200.
const QRect kYesFrame(330, 20, 110, 32);
const QRect kNoFrame(210, 20, 110, 32);
const QRect kThreeFrame(90, 20, 110, 32);

}  // namespace

MGMessageBox::MGMessageBox(QWidget* parent) : QDialog(parent) {}

MGMessageBox::~MGMessageBox() = default;

QString MGMessageBox::localized(const QString& key) { return platform::Bundle::main().localizedString(key, QString()); }

QImage MGMessageBox::mainSlice(const QString& name) { return UIManager::sliceNamedInMain(name); }

// ---------------------------------------------------------------- rules

int MGMessageBox::returnCodeFor(Button button, bool sheet, bool checkBoxShown, int checkState) {
  // Plain codes are 1 default, 2 other, 3 third. A visible, ticked check box adds 3, so other with
  // a tick is 5. Sheets give the plain code, and 0 stays free for an end without a button.
  const int base = button == Button::Third ? 3 : button == Button::Other ? 2 : 1;
  if (sheet) return base;
  return base + (checkBoxShown && checkState == 1 ? 3 : 0);
}

QPoint MGMessageBox::originForParentRect(const QRect& parent, const QSize& window) {
  // Splits the spare space evenly: a parent at 100,100 of 800 x 600 and a window of 400 x 200 give
  // 300,300. A window larger than its parent gets a negative offset and sticks out on both sides.
  const int dx = parent.width() - window.width();
  const int dy = parent.height() - window.height();
  return QPoint(parent.x() + dx / 2, parent.y() + dy / 2);
}

MGMessageBox::VerifyLayout MGMessageBox::verifyLayout(const QSize& windowSize, const QSize& imageSize,
                                                      const QSize& defaultButtonSize) {
  // In box coordinates, y up. Window 600 x 300, image 120 x 90 and button 110 x 32 give the icon
  // at 60,105, the message at 230,92.5 with 310 x 60, and the button at 470,20.
  const qreal W = windowSize.width(), H = windowSize.height();
  const qreal w = imageSize.width(), h = imageSize.height();
  VerifyLayout layout;
  layout.icon = QRectF(60, (H - h) * 0.5, w, h);
  const qreal x = w + 60 + 50;
  layout.message = QRectF(x, (H - h) * 0.25 + 40, W - 60 - x, 2 * h / 3);
  layout.defaultButton = QRectF(W - defaultButtonSize.width() - 20, 20, defaultButtonSize.width(),
                                defaultButtonSize.height());
  return layout;
}

QRect MGMessageBox::toWidgetRect(const QRect& frame, int boxHeight) {
  // The frame's top edge, y + height, becomes a distance from the box's top: y 20 and height 32 in
  // a box 200 high give 148.
  return QRect(frame.x(), boxHeight - frame.y() - frame.height(), frame.width(), frame.height());
}

// Never negative, so short text does not shrink its frame: 70 in 44 gives 26, 20 in 44 gives 0.
int MGMessageBox::extraHeightFor(int textHeight, int frameHeight) { return std::max(0, textHeight - frameHeight); }

// ---------------------------------------------------------------- window

void MGMessageBox::ensureLoaded() {
  if (!loaded_) {
    // Set before loading, because windowDidLoad calls setters such as setImage that call
    // ensureLoaded again and would recurse without end.
    loaded_ = true;
    windowDidLoad();
  }
}

void MGMessageBox::windowDidLoad() {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(boxSize_);

  titleView_ = new BackgroundView(this);
  titleTextField_ = new QLabel(titleView_);
  titleTextField_->setAlignment(Qt::AlignCenter);
  QFont titleFont = titleTextField_->font();
  titleFont.setPixelSize(13);
  titleFont.setBold(true);
  titleTextField_->setFont(titleFont);

  imageView_ = new QLabel(this);
  imageView_->setAlignment(Qt::AlignCenter);
  // The message scrolls when it is taller than a screenful.
  messageScroll_ = new QScrollArea(this);
  messageScroll_->setObjectName(QStringLiteral("messageScrollArea"));
  messageScroll_->setFrameShape(QFrame::NoFrame);
  messageScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  messageScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The scroll area must not size the label; placeMessage does that from the measured text height.
  messageScroll_->setWidgetResizable(false);
  messageScroll_->setAutoFillBackground(false);
  messageScroll_->viewport()->setAutoFillBackground(false);
  // Created without a parent, as setWidget on the next line makes the scroll area its owner.
  messageTextField_ = new QLabel;
  messageScroll_->setWidget(messageTextField_);
  messageTextField_->setWordWrap(true);
  messageTextField_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont messageFont = messageTextField_->font();
  messageFont.setPixelSize(14);
  messageFont.setBold(true);
  messageTextField_->setFont(messageFont);
  noteTextField_ = new QLabel(this);
  noteTextField_->setWordWrap(true);
  noteTextField_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont noteFont = noteTextField_->font();
  noteFont.setPixelSize(12);
  noteTextField_->setFont(noteFont);
  urlTextField_ = new OVUrlLabel(this);
  urlTextField_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  noteCheckButton_ = new MGCheckButton(this);
  // Stays hidden until setCheckButtonTitle; clickButton ignores the tick of a hidden check box.
  noteCheckButton_->hide();
  noButton_ = new MGHoverButton(this);
  yesButton_ = new MGHoverButton(this);
  threeButton_ = new MGHoverButton(this);
  threeButton_->hide();
  for (MGHoverButton* button : {noButton_, yesButton_, threeButton_}) {
    button->setAction([this](QObject* sender) { clickButton(sender); });
  }

  // Has to be filled before resizeBox below, which shifts these entries; for a missing control
  // frames_[c] would insert an empty rectangle.
  frames_[imageView_] = kImageFrame;
  frames_[messageTextField_] = kMessageFrame;
  frames_[noteTextField_] = kNoteFrame;
  frames_[urlTextField_] = kNoteFrame;
  frames_[noteCheckButton_] = kCheckFrame;
  frames_[yesButton_] = kYesFrame;
  frames_[noButton_] = kNoFrame;
  frames_[threeButton_] = kThreeFrame;
  // The layout was drawn for the default size; follow a size set earlier.
  const QSize drawnFor(kDefaultWidth, kDefaultHeight);
  // boxSize_ goes back to the drawn size so that resizeBox sees the whole difference. Left at the
  // wanted size, the difference would be zero and the controls would keep their default places.
  const QSize wanted = boxSize_;
  boxSize_ = drawnFor;
  resizeBox(wanted);

  // 1. The title strip (outside sheet mode).
  if (!isSheet_) {
    // Decided once, while loading: a later setBeginSheetMode leaves the strip in place, so sheet
    // mode has to be chosen before the first call that loads the box.
    titleView_->setBackgroundColor(kStripBlue, false);
    titleView_->setBottomLineColor(kStripBlue, false);
    titleView_->setBoundsToMask(BackgroundView::MaskMinY);
    addViewToTitleBarEX(this, titleView_, 0, kTitleStripHeight);
    titleTextField_->setGeometry(0, 0, width(), kTitleStripHeight);
    zoomButtonHidden(this, true);
    miniButtonHidden(this, true);
  } else {
    titleView_->hide();
  }
  // 2. White background.
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  setAutoFillBackground(true);
  // 3. The title.
  titleTextField_->setText(localized(QStringLiteral("Razodev")));
  QPalette tp = titleTextField_->palette();
  tp.setColor(QPalette::WindowText, Qt::white);
  titleTextField_->setPalette(tp);
  setWindowTitle(titleTextField_->text());
  // 4. No link note until one is given.
  urlTextField_->hide();
  // 5. The icon.
  setImage(mainSlice(QStringLiteral("MessageBox_Info")));
  // 6., 7. Buttons.
  noButton_->setTitle(localized(QStringLiteral("NO")));
  yesButton_->setTitle(localized(QStringLiteral("YES")));
  noButton_->setButtonDisplayType(2);
  threeButton_->setButtonDisplayType(2);
  yesButton_->setButtonDisplayType(3);
  // 8. Text colours.
  setMessageTextColor(kDarkText);
  setNoteTextColor(kDarkText);
  {
    // The label's text colour only: its link colour stays its own.
    QPalette up = urlTextField_->palette();
    up.setColor(QPalette::WindowText, kDarkText);
    urlTextField_->setPalette(up);
  }
  // 9. Texts stored before the window was set up.
  if (!titleString_.isNull()) setTitle(titleString_);
  // A null string leaves the default from above, so the buttons stay YES and NO.
  if (!messageString_.isNull()) messageTextField_->setText(messageString_);
  if (!noteString_.isNull()) noteTextField_->setText(noteString_);
  if (!defaultBtnString_.isNull()) yesButton_->setTitle(defaultBtnString_);
  if (!otherBtnString_.isNull()) noButton_->setTitle(otherBtnString_);
}

// Takes box coordinates and records them before placing the control, so that later calls of
// resizeBox and fitToText start from this frame. The message goes through placeMessage because its
// label lives inside the scroll area.
void MGMessageBox::setFrame(QWidget* control, const QRect& frame) {
  frames_[control] = frame;
  if (control == messageTextField_)
    placeMessage(toWidgetRect(frame, boxSize_.height()));
  else
    control->setGeometry(toWidgetRect(frame, boxSize_.height()));
}

// The scroll area takes the given place, the label in it the text's height, but at least the
// place's. With a place of 326 x 44, text 60 high and a scroll bar 16 wide, the text is measured
// again at 310, where it may need more lines.
void MGMessageBox::placeMessage(const QRect& widgetRect) {
  if (!messageScroll_) return;
  messageScroll_->setGeometry(widgetRect);
  int width = widgetRect.width();
  int textHeight = messageTextField_->heightForWidth(width);
  if (textHeight > widgetRect.height()) {
    // Taller than its place: the scroll bar takes its width from the text.
    width = std::max(1, width - messageScroll_->verticalScrollBar()->sizeHint().width());
    textHeight = messageTextField_->heightForWidth(width);
  }
  messageTextField_->resize(width, std::max(widgetRect.height(), textHeight));
}

QScrollArea* MGMessageBox::messageScrollArea() {
  ensureLoaded();
  return messageScroll_;
}

// The limit fitToText grows the box to. The parent's screen is asked first, then the box's own,
// then the primary one. An available height of 800 gives 752; the result never falls below the
// default height, and without a screen there is no practical limit.
int MGMessageBox::tallestBoxHeight() const {
  QWidget* parent = parentWidget();
  QScreen* screen =
      parent && parent->window()->screen() ? parent->window()->screen() : this->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return QWIDGETSIZE_MAX;
  // Room for the window system's own frame around the box.
  return std::max(kDefaultHeight, screen->availableGeometry().height() - 48);
}

// An unknown control gives a null rectangle and, unlike frames_[control], adds no entry.
QRect MGMessageBox::frameOf(const QWidget* control) const { return frames_.value(control); }

void MGMessageBox::applyFrames() {
  for (auto it = frames_.begin(); it != frames_.end(); ++it) {
    if (it.key() == messageTextField_)
      placeMessage(toWidgetRect(it.value(), boxSize_.height()));
    else
      const_cast<QWidget*>(it.key())->setGeometry(toWidgetRect(it.value(), boxSize_.height()));
  }
  // The title label is a child of the strip and has no entry in frames_, so its width is set here.
  if (titleTextField_) titleTextField_->setGeometry(0, 0, boxSize_.width(), kTitleStripHeight);
}

// Shifts the stored frames by the change in size and then applies them. As y counts from the
// bottom, raising the icon and texts by dH keeps their distance from the top: 40 more in height
// takes the icon from y 84 to 124. Buttons and check box keep their y and so stay at the bottom.
void MGMessageBox::resizeBox(const QSize& size) {
  const int dW = size.width() - boxSize_.width();
  const int dH = size.height() - boxSize_.height();
  boxSize_ = size;
  if (loaded_) {
    // The controls follow the window as they were laid out to: the icon and
    // texts stay at the top, the buttons at the bottom right, texts and the
    // check box take the extra width.
    for (QWidget* c : {static_cast<QWidget*>(imageView_), static_cast<QWidget*>(messageTextField_),
                       static_cast<QWidget*>(noteTextField_), static_cast<QWidget*>(urlTextField_)}) {
      frames_[c].translate(0, dH);
    }
    for (QWidget* c : {static_cast<QWidget*>(messageTextField_), static_cast<QWidget*>(noteTextField_),
                       static_cast<QWidget*>(urlTextField_), static_cast<QWidget*>(noteCheckButton_)}) {
      frames_[c].setWidth(frames_[c].width() + dW);
    }
    for (QWidget* c : {static_cast<QWidget*>(yesButton_), static_cast<QWidget*>(noButton_),
                       static_cast<QWidget*>(threeButton_)}) {
      frames_[c].translate(dW, 0);
    }
  }
  setFixedSize(size);
  if (loaded_) applyFrames();
}

// Makes the box taller by what message and note lack at their widths. In the default layout a
// message of 70 in 44 gives em 26 and a note of 45 in 30 gives en 15, so the box grows by 41. The
// message ends at y 121, the note stays at 72, and the gap of 4 is kept.
void MGMessageBox::fitToText() {
  ensureLoaded();
  QRect m = frames_[messageTextField_];
  int em = extraHeightFor(messageTextField_->heightForWidth(m.width()), m.height());
  // isHidden() rather than isVisible(), since the box itself may not be on screen yet. A note
  // replaced by a link is hidden and adds nothing.
  QLabel* noteShown = !noteTextField_->isHidden() && !noteTextField_->text().isEmpty() ? noteTextField_ : nullptr;
  int en = 0;
  if (noteShown) {
    const QRect n = frames_[noteTextField_];
    en = extraHeightFor(noteTextField_->heightForWidth(n.width()), n.height());
  }
  // The box grows up to a screenful; beyond that the message scrolls.
  const int room = std::max(0, tallestBoxHeight() - boxSize_.height());
  // Only the message gives way, as it alone can scroll: with room 30, em 50 and en 15, em becomes
  // 15.
  if (em + en > room) em = std::max(0, room - en);
  const int e = em + en;
  if (e <= 0) {
    // Needed even when nothing grows: setMessage only changes the text, so the label still has the
    // size measured for the old one.
    placeMessage(toWidgetRect(frames_[messageTextField_], boxSize_.height()));
    return;
  }
  resizeBox(QSize(boxSize_.width(), boxSize_.height() + e));
  // resizeBox has lifted the texts by e. The message is now stretched down by em, while the note
  // returns to its former y and grows upwards by en.
  QRect& mf = frames_[messageTextField_];
  mf.translate(0, -em);
  mf.setHeight(mf.height() + em);
  for (QWidget* c : {static_cast<QWidget*>(noteTextField_), static_cast<QWidget*>(urlTextField_)}) {
    QRect& f = frames_[c];
    f.translate(0, -e);
    f.setHeight(f.height() + (c == noteTextField_ ? en : 0));
  }
  applyFrames();
}

// ---------------------------------------------------------------- setters

void MGMessageBox::setBeginSheetMode() { isSheet_ = true; }

void MGMessageBox::setTitle(const QString& title) {
  // Null means leave as it is; an empty but non-null title blanks the strip. setMessage,
  // setDefaultButton and setOtherButton draw the same line.
  if (title.isNull()) return;
  ensureLoaded();
  titleTextField_->setText(title);
  setWindowTitle(title);
}

void MGMessageBox::setTitleTextColor(const QColor& color) {
  if (!color.isValid()) return;
  ensureLoaded();
  QPalette p = titleTextField_->palette();
  p.setColor(QPalette::WindowText, color);
  titleTextField_->setPalette(p);
}

void MGMessageBox::setImage(const QImage& image) {
  // A null image keeps the present icon, so passing QImage() leaves the one set while loading.
  if (image.isNull()) return;
  ensureLoaded();
  image_ = image;
  QPixmap pixmap = QPixmap::fromImage(image);
  const QSize frame = frames_.value(imageView_).size();
  // Shrinks a large image but never enlarges a small one. scaled() counts device pixels, hence the
  // ratio: at 2, a 64 x 64 frame becomes 128 x 128. A later change of the frame does not scale the
  // pixmap again, so set the frame before the image.
  if (image.deviceIndependentSize().width() > frame.width() || image.deviceIndependentSize().height() > frame.height()) {
    pixmap = pixmap.scaled(frame * pixmap.devicePixelRatio(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  imageView_->setPixmap(pixmap);
}

void MGMessageBox::setMessage(const QString& message) {
  if (message.isNull()) return;
  ensureLoaded();
  // Plain text, so markup characters in the message appear as typed. The layout is left alone
  // here; fitToText catches up before the box is shown.
  messageTextField_->setTextFormat(Qt::PlainText);
  messageTextField_->setText(message);
}

void MGMessageBox::setAttributedMessage(const AttributedString& message) {
  ensureLoaded();
  message.applyTo(messageTextField_);
  // Set after applyTo, because fitToText measures the height of wrapped text at a fixed width.
  messageTextField_->setWordWrap(true);
}

void MGMessageBox::setMessageTextColor(const QColor& color) {
  if (!color.isValid()) return;
  ensureLoaded();
  QPalette p = messageTextField_->palette();
  p.setColor(QPalette::WindowText, color);
  messageTextField_->setPalette(p);
}

void MGMessageBox::setNote(const QString& note) {
  ensureLoaded();
  if (!note.isEmpty()) {
    noteTextField_->setTextFormat(Qt::PlainText);
    noteTextField_->setText(note);
    return;
  }
  // With no note the message moves down by 10, in the default layout from y 106 to 96. The move is
  // relative, so each such call adds another 10.
  setFrame(messageTextField_, frames_[messageTextField_].translated(0, -10));
}

void MGMessageBox::setAttributeNote(const AttributedString& note) {
  ensureLoaded();
  note.applyTo(noteTextField_);
  noteTextField_->setWordWrap(true);
}

void MGMessageBox::setNoteTextColor(const QColor& color) {
  if (!color.isValid()) return;
  ensureLoaded();
  QPalette p = noteTextField_->palette();
  p.setColor(QPalette::WindowText, color);
  noteTextField_->setPalette(p);
}

void MGMessageBox::setNoteFont(const QFont& font) {
  ensureLoaded();
  noteTextField_->setFont(font);
}

void MGMessageBox::setTip(const QString& tip) {
  if (tip.isNull()) return;
  ensureLoaded();
  // The link label is still hidden at this point. setTipUrl then either shows it or copies its
  // text into the note, so this call has to come first.
  urlTextField_->setStringValue(tip);
}

void MGMessageBox::setTipUrl(const QString& url) {
  ensureLoaded();
  if (url.trimmed().isEmpty()) {
    // No address: the note line is plain text.
    if (!urlTextField_->text().isEmpty()) noteTextField_->setText(urlTextField_->text());
    return;
  }
  urlTextField_->show();
  // Link and note start from the same frame, so only one of them may show. Hiding the note also
  // takes it out of fitToText's measuring.
  noteTextField_->hide();
  urlTextField_->setUrl(url);
  QFont font(QStringLiteral("Helvetica"));
  font.setPixelSize(13);
  urlTextField_->setFont(font);
  QPalette p = urlTextField_->palette();
  p.setColor(QPalette::WindowText, QColor::fromRgbF(0.604f, 0.82f, 0.0f, 1.0f));
  urlTextField_->setPalette(p);
  urlTextField_->setUrl(url);
  urlTextField_->resetAttributedString();
  // Fixed places for a box 600 wide: 270 to 450 and 460 to 580, which leaves 20 at the right. They
  // ignore the current size, while a later resizeBox would shift them, so the size has to be set
  // first.
  setFrame(noButton_, QRect(270, 20, 180, 32));
  setFrame(yesButton_, QRect(460, 20, 120, 32));
}

void MGMessageBox::setCheckButtonTitle(const QString& title) {
  if (title.isEmpty()) return;
  ensureLoaded();
  // From here on the tick counts in a modal box's return code.
  noteCheckButton_->show();
  noteCheckButton_->setTitle(title);
  noteCheckButton_->setTextColor(kDarkText);
}

void MGMessageBox::setThreeButton(const QString& title) {
  // An empty title leaves the third button hidden, so callers with two buttons can pass QString().
  if (title.isEmpty()) return;
  ensureLoaded();
  threeButton_->show();
  threeButton_->setTitle(title);
}

void MGMessageBox::setDefaultButton(const QString& title) {
  if (title.isNull()) return;
  ensureLoaded();
  yesButton_->setTitle(title);
}

void MGMessageBox::setOtherButton(const QString& title) {
  if (title.isNull()) return;
  ensureLoaded();
  noButton_->setTitle(title);
}

void MGMessageBox::setHiddenNoButton() {
  ensureLoaded();
  // The button keeps its frame and title, and no other control moves into its place.
  noButton_->hide();
}

void MGMessageBox::setHiddenOtherButton() { setHiddenNoButton(); }

// This and the following accessors load the box first, so they do not return null, but they also
// fix the choice between sheet and modal look. The controls belong to the box and are destroyed
// with it.
MGHoverButton* MGMessageBox::defaultButtion() {
  ensureLoaded();
  return yesButton_;
}
MGHoverButton* MGMessageBox::otherButton() {
  ensureLoaded();
  return noButton_;
}
MGHoverButton* MGMessageBox::threeButton() {
  ensureLoaded();
  return threeButton_;
}
MGCheckButton* MGMessageBox::noteCheckButton() {
  ensureLoaded();
  return noteCheckButton_;
}
OVUrlLabel* MGMessageBox::urlTextField() {
  ensureLoaded();
  return urlTextField_;
}
QLabel* MGMessageBox::messageTextField() {
  ensureLoaded();
  return messageTextField_;
}
QLabel* MGMessageBox::noteTextField() {
  ensureLoaded();
  return noteTextField_;
}
QLabel* MGMessageBox::imageView() {
  ensureLoaded();
  return imageView_;
}
BackgroundView* MGMessageBox::titleView() {
  ensureLoaded();
  return titleView_;
}
QLabel* MGMessageBox::titleTextField() {
  ensureLoaded();
  return titleTextField_;
}

void MGMessageBox::setFrameSize(const QSize& size) {
  // Ignores a size with a zero or negative side. The text is not fitted here; runModal and
  // beginSheet do that and may make the box taller than asked.
  if (size.isEmpty()) return;
  ensureLoaded();
  resizeBox(size);
}

void MGMessageBox::setFrameOriginWithParentRect(const QRect& parentRect) {
  ensureLoaded();
  // Remembered because runModal places the box again once fitToText has settled its height; a box
  // that grew would otherwise sit off centre.
  positioned_ = true;
  parentRect_ = parentRect;
  // A null rectangle stands for no parent and centres the box on the primary screen. The longer
  // test also catches negative sizes at 0,0.
  if (parentRect.isNull() || (parentRect.x() == 0 && parentRect.y() == 0 && parentRect.width() <= 0 &&
                              parentRect.height() <= 0)) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, boxSize_.width(), boxSize_.height());
    move(area.center() - QPoint(boxSize_.width() / 2, boxSize_.height() / 2));
    return;
  }
  move(originForParentRect(parentRect, boxSize_));
}

// Resizes first: verifyLayout's coordinates belong to the new size, and resizeBox would shift
// frames set before it. The default button keeps its size and only moves to the bottom right.
void MGMessageBox::setVerifyFrameSize(const QSize& windowSize, const QSize& imageSize) {
  ensureLoaded();
  resizeBox(windowSize);
  const VerifyLayout layout = verifyLayout(windowSize, imageSize, frames_[yesButton_].size());
  setFrame(imageView_, layout.icon.toRect());
  setFrame(messageTextField_, layout.message.toRect());
  setFrame(yesButton_, layout.defaultButton.toRect());
  noButton_->hide();
}

// ---------------------------------------------------------------- running

int MGMessageBox::runModal() {
  ensureLoaded();
  fitToText();
  if (positioned_) setFrameOriginWithParentRect(parentRect_);
  // Cleared so that a box can run again after an earlier end; still set, it would make stopModal
  // return without ending exec().
  ended_ = false;
  // Set before show(), because Qt does not apply a change of modality to a window that is already
  // visible.
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  // Blocks until stopModal calls done() and returns the code given there.
  return exec();
}

void MGMessageBox::stopModal(int code) {
  if (ended_) return;
  // Raised before done(), so a close event arriving during that call runs stopModal(0) without
  // replacing the code.
  ended_ = true;
  done(code);
}

void MGMessageBox::endSheet(int code) {
  if (ended_) return;
  // Raised before the handler runs, so an attempt to end the sheet again from inside it does
  // nothing.
  ended_ = true;
  hide();
  // The box still exists while the handler runs, so the handler can ask it for the check box
  // state, which a sheet's code does not carry. deleteLater puts destruction off until control is
  // back in the event loop, past the click that led here.
  if (didEnd_) didEnd_(this, code, contextInfo_);
  deleteLater();
}

void MGMessageBox::clickButton(QObject* sender) {
  // A sender other than the two tested below counts as the default button.
  Button button = Button::Default;
  if (sender == noButton_) button = Button::Other;
  else if (sender == threeButton_) button = Button::Third;
  // isHidden() tells whether setCheckButtonTitle has shown the check box, whatever the visibility
  // of the box around it.
  const bool checkShown = noteCheckButton_ && !noteCheckButton_->isHidden();
  const int code = returnCodeFor(button, isSheet_, checkShown, noteCheckButton_ ? noteCheckButton_->state() : 0);
  if (isSheet_) {
    endSheet(code);
    return;
  }
  hide();
  stopModal(code);
}

void MGMessageBox::orderOutAndStopModal() {
  if (!platform::MainThread::isMainThread()) {
    // Turns null if the box is deleted before the main thread takes the call, which is then
    // dropped.
    QPointer<MGMessageBox> self(this);
    platform::MainThread::post([self] {
      if (self) self->orderOutAndStopModal();
    });
    return;
  }
  if (isSheet_) {
    // A sheet ended this way goes without calling didEnd_, so code waiting for the handler gets no
    // answer.
    if (ended_) return;
    ended_ = true;
    hide();
    deleteLater();
    return;
  }
  hide();
  // 0 marks an end without a button, the same as Escape or closing.
  stopModal(0);
}

void MGMessageBox::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The key is accepted even when the button is hidden or disabled, which keeps it from
      // QDialog's own default button handling.
      if (yesButton_ && !yesButton_->isHidden() && yesButton_->isEnabled()) clickButton(yesButton_);
      event->accept();
      return;
    case Qt::Key_Escape:
      // Escape stands for the close button, where the box has one.
      if (!isSheet_ && closeButtonShown_) {
        hide();
        stopModal(0);
      }
      // Accepted in each case: passed on, Escape would make QDialog reject even a sheet or a box
      // whose close button is hidden.
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void MGMessageBox::closeEvent(QCloseEvent* event) {
  // The close is refused while the sheet is open; one that comes after ended_ was raised goes
  // through.
  if (isSheet_) {
    // A sheet ends through its buttons.
    if (!ended_) event->ignore();
    return;
  }
  stopModal(0);
  event->accept();
}

void MGMessageBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !isSheet_) {
    dragging_ = true;
    // The distance from the window's corner to the pointer, held constant while dragging: pressed
    // at 520,310 with the frame at 500,300, a move to 560,330 puts the box at 540,320.
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  }
  QDialog::mousePressEvent(event);
}

void MGMessageBox::mouseMoveEvent(QMouseEvent* event) {
  // The flag falls on the first move without the left button, so a release that did not reach the
  // box cannot leave it stuck to the pointer.
  if (dragging_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - dragOffset_);
  else dragging_ = false;
  QDialog::mouseMoveEvent(event);
}

// ---------------------------------------------------------------- static operations

namespace {

// A box for a modal run; deleted when the run ends.
struct ModalBox {
  // The box has no parent, so this struct is its owner. The QPointer spares the destructor a
  // second deletion should the box be destroyed during the run.
  QPointer<MGMessageBox> box = new MGMessageBox;
  ~ModalBox() {
    // Runs after runModal has produced the return value, and leaves the actual deletion to the
    // event loop.
    if (box) box->deleteLater();
  }
  MGMessageBox* operator->() const { return box.data(); }
};

void hideCloseButton(MGMessageBox* box) { closeButtonHidden(box, true); }

MGMessageBox* newSheet(QWidget* parentWindow, const QSize& frameSize) {
  // window() finds the top-level widget, so a caller may pass a control from inside the window.
  QWidget* parent = parentWindow ? parentWindow->window() : nullptr;
  auto* box = new MGMessageBox(parent);
  // Comes before the other setters, since setFrameSize loads the box and loading reads the sheet
  // flag.
  box->setBeginSheetMode();
  // A width of 100 or less counts as no size given and keeps the default.
  if (frameSize.width() > 100) box->setFrameSize(frameSize);
  return box;
}

}  // namespace

int MGMessageBox::message(const QString& message, const QString& title, const QString& question,
                          const QString& defaultButton, const QString& otherButton, const QImage& image,
                          const QRect& parentRect) {
  ModalBox box;
  // The texts are not known yet, so this place is provisional; runModal centres the box again
  // after fitting.
  box->setFrameOriginWithParentRect(parentRect);
  box->setTitle(title);
  box->setMessage(message);
  box->setNote(question);
  box->setDefaultButton(defaultButton);
  box->setOtherButton(otherButton);
  box->setImage(image);
  // Answers 1 for the default button, 2 for the other and 0 for closing or Escape.
  return box->runModal();
}

int MGMessageBox::message(const QString& message, const QString& title, const QString& question,
                          const QString& defaultButton, const QString& otherButton, const QImage& image,
                          const QSize& frameSize, const QRect& parentRect) {
  ModalBox box;
  // A starting height only: fitToText may still raise it for long texts.
  box->setFrameSize(frameSize);
  box->setFrameOriginWithParentRect(parentRect);
  box->setTitle(title);
  box->setMessage(message);
  box->setNote(question);
  box->setDefaultButton(defaultButton);
  box->setOtherButton(otherButton);
  box->setImage(image);
  return box->runModal();
}

int MGMessageBox::message(const QString& message, const QString& title, const QString& note,
                          const QString& defaultButton, const QImage& image, const QRect& parentRect) {
  ModalBox box;
  box->setFrameOriginWithParentRect(parentRect);
  box->setTitle(title);
  box->setMessage(message);
  box->setNote(note);
  box->setDefaultButton(defaultButton);
  box->setImage(image);
  // One button is left, so the answer is 1, or 0 when the box is closed.
  box->setHiddenOtherButton();
  return box->runModal();
}

int MGMessageBox::message(const AttributedString& message, const QString& title, const QString& defaultButton,
                          const QString& otherButton, bool adjustButtonSize, const QRect& parentRect) {
  ModalBox box;
  // Loading sets the window flags, close button included, so it has to happen before that button
  // is hidden.
  box->ensureLoaded();
  hideCloseButton(box.box);
  // Makes keyPressEvent ignore Escape as well, so the user has to choose a button.
  box->closeButtonShown_ = false;
  box->setFrameOriginWithParentRect(parentRect);
  box->setTitle(title);
  box->setAttributedMessage(message);
  box->setDefaultButton(defaultButton);
  if (adjustButtonSize) {
    // The button goes from 330 to 440 to 280 to 430. That reaches into the place of the hidden
    // other button (210 to 320) and stays clear of the third (90 to 200).
    QRect f = box->frames_[box->yesButton_];
    f.setWidth(150);
    f.translate(-50, 0);
    box->setFrame(box->yesButton_, f);
  }
  // otherButton names the third button here, so its click answers 3, not 2. An empty title leaves
  // a single button.
  box->setThreeButton(otherButton);
  box->setImage(mainSlice(QStringLiteral("MessageBox_Warning")));
  box->setHiddenOtherButton();
  return box->runModal();
}

int MGMessageBox::message(const QString& message, const QString& title, const AttributedString& note,
                          const QString& defaultButton, const QString& otherButton, const QRect& parentRect) {
  ModalBox box;
  box->ensureLoaded();
  hideCloseButton(box.box);
  box->closeButtonShown_ = false;
  box->setFrameOriginWithParentRect(parentRect);
  box->setMessage(message);
  box->setTitle(title);
  // Unlike setNote, this does not lower the message for an empty note.
  box->setAttributeNote(note);
  if (!defaultButton.isNull()) box->setDefaultButton(defaultButton);
  if (!otherButton.isNull()) box->setOtherButton(otherButton);
  box->setHiddenOtherButton();
  return box->runModal();
}

void MGMessageBox::showHaveTaskmessage(const QRect& parentRect) {
  // Calls the overload with one button. The null image keeps the icon from loading, the null note
  // lowers the message, and the answer is dropped because there is nothing to choose.
  message(localized(QStringLiteral("Item(s) can't be deleted while transferring. Please wait for a few minutes.")),
          QStringLiteral("Warning!"), QString(), localized(QStringLiteral("OK")), QImage(), parentRect);
}

int MGMessageBox::question(const QString& message, const QString& title, const QString& defaultButton,
                           const QString& otherButton, const QImage& image, const QRect& parentRect) {
  ModalBox box;
  box->setFrameOriginWithParentRect(parentRect);
  box->setTitle(title);
  box->setMessage(message);
  box->setDefaultButton(defaultButton);
  box->setOtherButton(otherButton);
  box->setNote(QStringLiteral(""));
  // A null image means the question icon here, where message() would keep the one set while
  // loading.
  box->setImage(image.isNull() ? mainSlice(QStringLiteral("MessageBox_Qustion")) : image);
  return box->runModal();
}

int MGMessageBox::questionNoteUrl(const QString& message, const QString& title, const QString& note,
                                  const QString& noteUrl, const QString& defaultButton, const QString& otherButton,
                                  const QImage& image, const QRect& parentRect) {
  ModalBox box;
  // 600 is the width that the button frames in setTipUrl are meant for.
  box->setFrameSize(QSize(600, 220));
  box->setFrameOriginWithParentRect(parentRect);
  box->setTitle(title);
  box->setMessage(message);
  box->setTip(note);
  box->setTipUrl(noteUrl);
  box->setDefaultButton(defaultButton);
  box->setOtherButton(otherButton);
  box->setImage(image.isNull() ? mainSlice(QStringLiteral("MessageBox_Qustion")) : image);
  return box->runModal();
}

int MGMessageBox::questionNoteUrl(const QString& message, const QString& title, const QString& note,
                                  const QString& noteUrl, const QSize& frameSize, const QString& defaultButton,
                                  const QImage& image, const QRect& parentRect) {
  ModalBox box;
  // Sizes the box only: given an address, setTipUrl still puts the default button at x 460 to 580,
  // so the width has to allow for that.
  box->setFrameSize(frameSize);
  box->setFrameOriginWithParentRect(parentRect);
  box->setTitle(title);
  box->setMessage(message);
  box->setTip(note);
  box->setTipUrl(noteUrl);
  box->setDefaultButton(defaultButton);
  box->setHiddenOtherButton();
  box->setImage(image.isNull() ? mainSlice(QStringLiteral("MessageBox_Qustion")) : image);
  return box->runModal();
}

int MGMessageBox::questionThreeButton(const QString& message, const QString& title, const QString& note,
                                      const QString& defaultButton, const QString& otherButton,
                                      const QString& threeButton, const QImage& image, const QRect& parentRect) {
  ModalBox box;
  box->setFrameOriginWithParentRect(parentRect);
  box->setTitle(title);
  box->setMessage(message);
  box->setNote(note);
  box->setDefaultButton(defaultButton);
  box->setOtherButton(otherButton);
  // Its click answers 3; with an empty title the box has two buttons and answers 1 or 2.
  box->setThreeButton(threeButton);
  box->setImage(image.isNull() ? mainSlice(QStringLiteral("MessageBox_Qustion")) : image);
  return box->runModal();
}

int MGMessageBox::questionNoAskCheckTitle(const QString& message, const QString& title, const QString& checkTitle,
                                          const QString& defaultButton, const QString& otherButton,
                                          const QImage& image, const QRect& parentRect) {
  // The null title keeps the third button hidden.
  return questionNoAskCheckTitle(message, title, checkTitle, defaultButton, otherButton, QString(), image,
                                 parentRect);
}

int MGMessageBox::questionNoAskCheckTitle(const QString& message, const QString& title, const QString& checkTitle,
                                          const QString& defaultButton, const QString& otherButton,
                                          const QString& threeButton, const QImage& image,
                                          const QRect& parentRect) {
  ModalBox box;
  box->setFrameOriginWithParentRect(parentRect);
  box->setTitle(title);
  box->setMessage(message);
  // With a tick the buttons answer 4, 5 and 6 instead of 1, 2 and 3, so a caller has to test two
  // values for each, such as 1 and 4 for the default. An empty checkTitle keeps the plain codes.
  box->setCheckButtonTitle(checkTitle);
  box->setDefaultButton(defaultButton);
  box->setOtherButton(otherButton);
  box->setThreeButton(threeButton);
  box->setImage(image.isNull() ? mainSlice(QStringLiteral("MessageBox_Qustion")) : image);
  return box->runModal();
}

int MGMessageBox::warning(const QString& message, const QString& title, const QString& note,
                          const QString& defaultButton, const QImage& image, const QRect& parentRect) {
  ModalBox box;
  box->setFrameOriginWithParentRect(parentRect);
  box->setTitle(title);
  box->setMessage(message);
  box->setNote(note);
  box->setDefaultButton(defaultButton);
  box->setHiddenOtherButton();
  box->setImage(image.isNull() ? mainSlice(QStringLiteral("MessageBox_Warning")) : image);
  return box->runModal();
}

// Returns at once, unlike runModal. The answer comes later through didEnd_, and the box deletes
// itself when it ends, so a pointer to it must not be used after that.
void MGMessageBox::beginSheet() {
  ensureLoaded();
  fitToText();
  ended_ = false;
  QWidget* parent = parentWidget();
  if (parent) {
    // Dropped from the top of the parent window, centred across it.
    const QRect pf = parent->geometry();
    // Half the spare width goes to each side: a parent at x 100, 900 wide, and a box of 500 give x
    // 300. The height must be fitted before this, but it does not affect the place.
    move(pf.x() + (pf.width() - boxSize_.width()) / 2, pf.y());
  }
  // With a parent, the rest of the application stays usable; without one there is no window to tie
  // the sheet to, so all of them are blocked.
  setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  show();
  if (parent) {
    // A parent partly off its screen does not take the sheet with it: the
    // whole frame stays on the parent's screen.
    if (QScreen* screen = parent->window()->screen()) {
      const QRect area = screen->availableGeometry();
      // Read after show(), since the window system's frame is not included before that.
      const QRect f = frameGeometry();
      // right() is x + width - 1, hence the + 1: a screen from 0 to 1920 and a frame 460 wide at
      // 1700 give 1460. The max is applied last, so a frame larger than the screen keeps its top
      // left corner in view.
      move(std::max(area.left(), std::min(f.x(), area.right() + 1 - f.width())),
           std::max(area.top(), std::min(f.y(), area.bottom() + 1 - f.height())));
    }
  }
  raise();
}

int MGMessageBox::beginSheetMessage(const QString& message, const QString& defaultButton, const QImage& image,
                                    const QSize& frameSize, QWidget* parentWindow) {
  MGMessageBox* box = newSheet(parentWindow, frameSize);
  box->setMessage(message);
  box->setDefaultButton(defaultButton);
  box->setHiddenOtherButton();
  box->setImage(image.isNull() ? mainSlice(QStringLiteral("MessageBox_Warning")) : image);
  box->beginSheet();
  // 0 is not an answer, as the sheet has only just opened. No handler is set, so a click does no
  // more than close it.
  return 0;
}

int MGMessageBox::beginSheetMessage(const QString& message, const QString& defaultButton,
                                    const QString& otherButton, const QImage& image, const QSize& frameSize,
                                    QWidget* parentWindow) {
  MGMessageBox* box = newSheet(parentWindow, frameSize);
  box->setMessage(message);
  box->setDefaultButton(defaultButton);
  box->setOtherButton(otherButton);
  box->setImage(image.isNull() ? mainSlice(QStringLiteral("MessageBox_Warning")) : image);
  box->setHiddenOtherButton();
  box->beginSheet();
  return 0;
}

int MGMessageBox::beginSheetMessage(const QString& message, const QString& note, const QString& noteUrl,
                                    const QString& defaultButton, const QImage& image, const QSize& frameSize,
                                    QWidget* parentWindow) {
  MGMessageBox* box = newSheet(parentWindow, frameSize);
  box->setMessage(message);
  // Has to precede setTipUrl, which uses the text stored here.
  box->setTip(note);
  box->setTipUrl(noteUrl);
  box->setDefaultButton(defaultButton);
  box->setImage(image.isNull() ? mainSlice(QStringLiteral("MessageBox_Warning")) : image);
  box->setHiddenOtherButton();
  box->beginSheet();
  return 0;
}

int MGMessageBox::beginSheetMessage(const QString& message, const QString& note, const QString& defaultButton,
                                    const QString& otherButton, const QString& threeButton, const QImage& image,
                                    const QSize& frameSize, DidEndHandler didEnd, void* contextInfo,
                                    QWidget* parentWindow) {
  MGMessageBox* box = newSheet(parentWindow, frameSize);
  box->setMessage(message);
  box->setNote(note);
  box->setDefaultButton(defaultButton);
  box->setOtherButton(otherButton);
  box->setThreeButton(threeButton);
  box->setImage(image.isNull() ? mainSlice(QStringLiteral("MessageBox_Warning")) : image);
  // Handler and context are in place before the sheet can be clicked. contextInfo is handed back
  // untouched, so whatever it points to has to live until the handler has run.
  box->didEnd_ = std::move(didEnd);
  box->contextInfo_ = contextInfo;
  box->beginSheet();
  return 0;
}
