#pragma once
// One page of a DVD menu as the authoring side sees it: a template name, an
// aspect-ratio type, the title frames (each bound to one title of the disc),
// the text titles, the play / previous / next buttons, a background picture
// and background music.
//
// A plain mutable object, held in std::shared_ptr by whoever builds the
// menu; the authoring engine keeps the list of pages it is given. Frames,
// titles and buttons are dictionaries (QVariantMap) under the keys below.
// Rectangles are QRectF values in page coordinates: origin at the LOWER
// left, on a page 720 pixels wide. "menu_frameVideoRect" is stored in page
// coordinates as well (frame origin + (10, 7)); readers use it as it is.
//
// The frame and title lists are live: frames() and titles() hand out the
// lists themselves. The buttons and the two paths have locked accessors
// (they may be read from the engine's threads while the owner sets them).

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <mutex>
#include <optional>

// Frame dictionary keys.
inline constexpr char kMenuFrameItemKey[] = "menu_frameItem";
inline constexpr char kMenuFrameRectKey[] = "memn_frameRect";
inline constexpr char kMenuFrameVideoRectKey[] = "menu_frameVideoRect";
inline constexpr char kMenuFrameImageFileKey[] = "menu_frameImageFile";
// Title dictionary keys.
inline constexpr char kMenuTitleKey[] = "menu_title";
inline constexpr char kMenuTitleAttributeKey[] = "menu_titleAttribute";
inline constexpr char kMenuTitleFontNameKey[] = "menu_titlefontname";
inline constexpr char kMenuTitleRectKey[] = "menu_titleRect";
// Button dictionary keys.
inline constexpr char kMenuButtonRectKey[] = "menu_buttonRect";
inline constexpr char kMenuButtonImageKey[] = "menu_buttonImage";
// Keys of a text-attributes map ("menu_titleAttribute"): "font" a QFont,
// "color" a QColor (white when absent).
inline constexpr char kMenuTextFontKey[] = "font";
inline constexpr char kMenuTextColorKey[] = "color";

class MenuPage {
 public:
  // Page types of setMenuPageType().
  static constexpr int kPageFirst = 0;   // first page of several: play, next
  static constexpr int kPageMiddle = 1;  // play, previous, next
  static constexpr int kPageLast = 2;    // play, previous
  static constexpr int kPageOnly = 3;    // play

  // The size of the default title font, in pixels of the page picture.
  static constexpr int kDefaultTitlePixelSize = 38;
  // The centre of the title area (200, 300, 500, 50).
  static constexpr double kTitleCentreX = 450.0;
  static constexpr double kTitleCentreY = 325.0;

  // ratioType: 0 = 16:9, 1 = 4:3 (stored only).
  MenuPage(const QString& templateName, int ratioType);
  static std::shared_ptr<MenuPage> initWithTemplateName(const QString& templateName, int ratioType);

  QString templateName() const { return templateName_; }
  int ratioType() const { return ratioType_; }
  void changeTemplateName(const QString& name);
  void changeAspectRatio(int ratioType);

  // Appends {"menu_frameItem": item} and lays out every frame again;
  // answers the new frame as stored after the layout.
  QVariantMap addFrameWithItem(const QVariant& item);
  // The automatic layout of all frames: a grid of two columns in the area
  // x 150..600, y 90..340; frames of 120 x 90 centred in their cells, the
  // preview (100 x 76) centred in the frame.
  void autosetFrame();
  // Removes the first frame whose "menu_frameItem" is that very item; the
  // others keep their rectangles. False when no frame carries it.
  bool removeFrame(const QVariant& item);

  // Sets the buttons for the page's place in the menu (kPage*); all 50 x 50
  // at y 60: play (450), previous (510), next (570). A button the type does
  // not have is removed; other type values set only the play button.
  void setMenuPageType(int type);

  // Stores the title completed with the default attributes (the default
  // font family at kDefaultTitlePixelSize pixels, and its family under
  // "menu_titlefontname") and a rectangle of the text's size centred on
  // (450, 325) when those are missing; answers the stored title. Needs a
  // QGuiApplication (the text is measured).
  QVariantMap addTitle(const QVariantMap& title);
  // Removes the first title equal to that one; false when none is.
  bool removeTitle(const QVariantMap& title);
  // Replaces the title at index as given (nothing is added); false when the
  // index is not inside the titles.
  bool changeTitle(const QVariantMap& title, int index);

  // A non-empty path becomes the background picture, chosen by the user; an
  // empty one is ignored.
  void setCustomerBGImage(const QString& path);
  // The background picture when the user chose it, else an empty string.
  QString getCustomerBGImage() const;

  QVariantMap btnPlay() const;
  void setBtnPlay(const QVariantMap& button);
  std::optional<QVariantMap> btnPre() const;
  void setBtnPre(const std::optional<QVariantMap>& button);
  std::optional<QVariantMap> btnNext() const;
  void setBtnNext(const std::optional<QVariantMap>& button);

  QString bkgImagePath() const;
  void setBkgImagePath(const QString& path);
  QString bkgMusicPath() const;  // empty: no music
  void setBkgMusicPath(const QString& path);

  QList<QVariantMap>& titles() { return titles_; }
  const QList<QVariantMap>& titles() const { return titles_; }
  QList<QVariantMap>& frames() { return frames_; }
  const QList<QVariantMap>& frames() const { return frames_; }

 private:
  QString templateName_;
  QList<QVariantMap> titles_;
  QList<QVariantMap> frames_;
  QVariantMap btnPlay_;
  std::optional<QVariantMap> btnNext_;
  std::optional<QVariantMap> btnPre_;
  int ratioType_ = 0;
  QString bkgImagePath_;
  bool customerBGImage_ = false;
  QString bkgMusicPath_;
  mutable std::mutex mutex_;  // buttons and paths
};

using MenuPagePtr = std::shared_ptr<MenuPage>;
using MenuPageList = QList<MenuPagePtr>;
