#pragma once
// The application's message box: a title strip, an icon, a message, an
// optional note (plain, attributed or a clickable link), an optional
// "do not ask again" check box and one to three skinned buttons.
//
// Callers use the static operations: they build a box, fill it and either
// run it application-modal and answer the code of what ended it, or show it
// as a sheet (a window-modal dialog on the parent window) and answer 0 at
// once. Return codes:
//   0     closed through the window's close button (or Escape while the close
//         button is shown), or orderOutAndStopModal
//   1/2/3 the default, other or third button
//   4/5/6 the same buttons while the check box is shown and ticked
// A sheet ends with 1, 2 or 3 only, which reaches its did-end callback.
//
// Geometry of the box is kept in the window's own coordinates with y
// growing upwards from the bottom edge (frames below use that convention);
// the widgets are placed from it.

#include "AttributedString.h"

#include <QDialog>
#include <QImage>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

class BackgroundView;
class MGCheckButton;
class MGHoverButton;
class OVUrlLabel;
class QLabel;
class QScrollArea;

class MGMessageBox : public QDialog {
  Q_OBJECT

 public:
  enum class Button { Default, Other, Third };

  // Sheet end callback: the box, the code (1, 2 or 3) and the context.
  using DidEndHandler = std::function<void(MGMessageBox* box, int returnCode, void* contextInfo)>;

  // The size the box has before a caller sets one.
  static constexpr int kDefaultWidth = 460;
  static constexpr int kDefaultHeight = 190;
  static constexpr int kTitleStripHeight = 22;

  explicit MGMessageBox(QWidget* parent = nullptr);
  ~MGMessageBox() override;

  // ---- Static operations (modal ones answer the code, sheets 0). ----
  // Information box: note shown under the message; default and other button.
  static int message(const QString& message, const QString& title, const QString& question,
                     const QString& defaultButton, const QString& otherButton, const QImage& image,
                     const QRect& parentRect);
  static int message(const QString& message, const QString& title, const QString& question,
                     const QString& defaultButton, const QString& otherButton, const QImage& image,
                     const QSize& frameSize, const QRect& parentRect);
  // One button.
  static int message(const QString& message, const QString& title, const QString& note,
                     const QString& defaultButton, const QImage& image, const QRect& parentRect);
  // No close button, warning icon, default and third button (codes 1 and 3);
  // adjustButtonSize widens the default button to 150 and moves it 50 left.
  static int message(const AttributedString& message, const QString& title, const QString& defaultButton,
                     const QString& otherButton, bool adjustButtonSize, const QRect& parentRect);
  // No close button, attributed note, default button only.
  static int message(const QString& message, const QString& title, const AttributedString& note,
                     const QString& defaultButton, const QString& otherButton, const QRect& parentRect);
  static void showHaveTaskmessage(const QRect& parentRect);

  static int question(const QString& message, const QString& title, const QString& defaultButton,
                      const QString& otherButton, const QImage& image, const QRect& parentRect);
  // 600 x 220 with the note as a clickable link.
  static int questionNoteUrl(const QString& message, const QString& title, const QString& note,
                             const QString& noteUrl, const QString& defaultButton, const QString& otherButton,
                             const QImage& image, const QRect& parentRect);
  // Given size, link note, default button only.
  static int questionNoteUrl(const QString& message, const QString& title, const QString& note,
                             const QString& noteUrl, const QSize& frameSize, const QString& defaultButton,
                             const QImage& image, const QRect& parentRect);
  static int questionThreeButton(const QString& message, const QString& title, const QString& note,
                                 const QString& defaultButton, const QString& otherButton,
                                 const QString& threeButton, const QImage& image, const QRect& parentRect);
  static int questionNoAskCheckTitle(const QString& message, const QString& title, const QString& checkTitle,
                                     const QString& defaultButton, const QString& otherButton,
                                     const QImage& image, const QRect& parentRect);
  static int questionNoAskCheckTitle(const QString& message, const QString& title, const QString& checkTitle,
                                     const QString& defaultButton, const QString& otherButton,
                                     const QString& threeButton, const QImage& image, const QRect& parentRect);
  static int warning(const QString& message, const QString& title, const QString& note,
                     const QString& defaultButton, const QImage& image, const QRect& parentRect);

  static int beginSheetMessage(const QString& message, const QString& defaultButton, const QImage& image,
                               const QSize& frameSize, QWidget* parentWindow);
  static int beginSheetMessage(const QString& message, const QString& defaultButton, const QString& otherButton,
                               const QImage& image, const QSize& frameSize, QWidget* parentWindow);
  static int beginSheetMessage(const QString& message, const QString& note, const QString& noteUrl,
                               const QString& defaultButton, const QImage& image, const QSize& frameSize,
                               QWidget* parentWindow);
  static int beginSheetMessage(const QString& message, const QString& note, const QString& defaultButton,
                               const QString& otherButton, const QString& threeButton, const QImage& image,
                               const QSize& frameSize, DidEndHandler didEnd, void* contextInfo,
                               QWidget* parentWindow);

  // ---- Instance operations (a null string or image changes nothing). ----
  void setBeginSheetMode();
  bool isSheet() const { return isSheet_; }
  void setTitle(const QString& title);
  void setTitleTextColor(const QColor& color);
  void setImage(const QImage& image);
  void setMessage(const QString& message);
  void setAttributedMessage(const AttributedString& message);
  void setMessageTextColor(const QColor& color);
  // A note of at least one character is shown; otherwise the message moves
  // 10 points down.
  void setNote(const QString& note);
  void setAttributeNote(const AttributedString& note);
  void setNoteTextColor(const QColor& color);
  void setNoteFont(const QFont& font);
  // Text and address of the link note.
  void setTip(const QString& tip);
  void setTipUrl(const QString& url);
  void setCheckButtonTitle(const QString& title);
  void setThreeButton(const QString& title);
  void setDefaultButton(const QString& title);
  void setOtherButton(const QString& title);
  void setHiddenNoButton();
  void setHiddenOtherButton();
  MGHoverButton* defaultButtion();
  MGHoverButton* otherButton();
  MGHoverButton* threeButton();
  MGCheckButton* noteCheckButton();
  OVUrlLabel* urlTextField();
  QLabel* messageTextField();
  // The scroll area the message sits in: it scrolls when the message is
  // taller than the box may grow on its screen.
  QScrollArea* messageScrollArea();
  QLabel* noteTextField();
  QLabel* imageView();
  BackgroundView* titleView();
  QLabel* titleTextField();

  // Texts applied when the window is set up (when set before).
  void setTitleString(const QString& s) { titleString_ = s; }
  void setMessageString(const QString& s) { messageString_ = s; }
  void setNoteString(const QString& s) { noteString_ = s; }
  void setDefaultBtnString(const QString& s) { defaultBtnString_ = s; }
  void setOtherBtnString(const QString& s) { otherBtnString_ = s; }

  void setFrameSize(const QSize& size);
  void setFrameOriginWithParentRect(const QRect& parentRect);
  void setVerifyFrameSize(const QSize& windowSize, const QSize& imageSize);

  // Shows the box and runs the application-modal loop; answers its code.
  int runModal();
  // Action of the three buttons.
  void clickButton(QObject* sender);
  // Ends the box with code 0; from another thread the work is passed to the
  // main thread.
  void orderOutAndStopModal();
  void clickFAQ(QObject* sender) { (void)sender; }

  // A control's frame in box coordinates (y up from the bottom).
  QRect frameOf(const QWidget* control) const;

  // ---- Rules, for tests and measurement. ----
  static int returnCodeFor(Button button, bool sheet, bool checkBoxShown, int checkState);
  // Top-left of a box of `window` size centred on `parent` (screen
  // coordinates); halves truncated toward zero.
  static QPoint originForParentRect(const QRect& parent, const QSize& window);
  // Frames of the fixed layout for a window and icon size: icon, message,
  // default button (of the given size).
  struct VerifyLayout {
    QRectF icon;
    QRectF message;
    QRectF defaultButton;
  };
  static VerifyLayout verifyLayout(const QSize& windowSize, const QSize& imageSize, const QSize& defaultButtonSize);
  // A frame of box coordinates (y up) in widget coordinates (y down) of a
  // box `height` high, and back.
  static QRect toWidgetRect(const QRect& frame, int boxHeight);
  // How much taller a text frame must be to hold text of `textHeight`.
  static int extraHeightFor(int textHeight, int frameHeight);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void windowDidLoad();
  void ensureLoaded();
  void setFrame(QWidget* control, const QRect& frame);
  void applyFrames();
  void resizeBox(const QSize& size);
  void fitToText();
  // The tallest the box may be: the available height of the screen it shows
  // on (its parent's, else the primary one).
  int tallestBoxHeight() const;
  // Places the message in its scroll area for the message frame.
  void placeMessage(const QRect& widgetRect);
  void endSheet(int code);
  void beginSheet();
  void stopModal(int code);
  static QImage mainSlice(const QString& name);
  static QString localized(const QString& key);

  bool isSheet_ = false;
  bool loaded_ = false;
  bool closeButtonShown_ = true;
  bool ended_ = false;
  QSize boxSize_{kDefaultWidth, kDefaultHeight};
  bool positioned_ = false;
  QRect parentRect_;
  QMap<const QWidget*, QRect> frames_;
  QPoint dragOffset_;
  bool dragging_ = false;

  BackgroundView* titleView_ = nullptr;
  QLabel* titleTextField_ = nullptr;
  QLabel* imageView_ = nullptr;
  QLabel* messageTextField_ = nullptr;
  QScrollArea* messageScroll_ = nullptr;
  QLabel* noteTextField_ = nullptr;
  OVUrlLabel* urlTextField_ = nullptr;
  MGCheckButton* noteCheckButton_ = nullptr;
  MGHoverButton* noButton_ = nullptr;
  MGHoverButton* yesButton_ = nullptr;
  MGHoverButton* threeButton_ = nullptr;
  QImage image_;

  QString titleString_, messageString_, noteString_, defaultBtnString_, otherBtnString_;
  DidEndHandler didEnd_;
  void* contextInfo_ = nullptr;
};
