#pragma once
// The effect player: an IM_Player whose picture passes through effects on
// its way to the view. For VR media it shows the part of a 180- or
// 360-degree picture that the viewer turns to, with a zoom.
//
// VR show modes (the media item's VR modes): 0 2D 180 degrees, 1 2D 360
// degrees, 2 3D 180 degrees left-right, 3 3D 360 degrees left-right, 4 3D
// 180 degrees top-bottom, 5 3D 360 degrees top-bottom (of a 3D picture one
// eye is shown). Project modes: 0 the picture as it is laid out in the
// source, 1 rectilinear (a flat view in the turned direction).

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <memory>

#include "EngineRecords.h"
#include "IM_Player.h"

class IM_PlayerCoverView;
class QPainter;
class IM_EffectPlayer;

// Receiver of the end of a replacement-audio load (changedAudioFile). Called
// on the main thread, exactly once per load that changedAudioFile() started
// (also when the load fails, the item changes, clearAudioFile() is called or
// the player goes away first: the report is never lost).
class IM_EffectPlayerLoadDelegate {
 public:
  virtual ~IM_EffectPlayerLoadDelegate() = default;
  // error is empty when the file's sound now plays in place of the item's.
  virtual void playerDidLoadFile(IM_EffectPlayer* player, const QString& error) = 0;
};

class IM_EffectPlayer : public IM_Player {
  Q_OBJECT

 public:
  explicit IM_EffectPlayer(QObject* parent = nullptr);
  ~IM_EffectPlayer() override;

  // Makes the picture view at rect inside view; forPlay: the player plays
  // whole items (not a still preview).
  void initWithEffectPlayerRect(const QRect& rect, QWidget* view, bool forPlay);
  QWidget* effectPlayerView() const;
  // The editing windows' form: the effect picture at effectRect inside
  // effectView and, when sourceView is given, the source picture (the same
  // picture without the view's effects) at sourceRect inside sourceView.
  // Plays in trims play mode.
  void initWithEffectPlayerRect(const QRect& effectRect, QWidget* effectView,
                                const QRect& sourceRect, QWidget* sourceView);
  // The source picture view; nullptr when none was asked for.
  QWidget* sourcePlayerView() const;

  // The view shown over the effect picture (same place and size) while the
  // item has no picture (no video, or video not decoded). Not owned; it is
  // given this player and the item on show.
  void setEffectPlayerCoverView(IM_PlayerCoverView* view);
  IM_PlayerCoverView* effectPlayerCoverView() const;
  // Where the picture is drawn inside the effect view (left, top, right,
  // bottom; the picture keeps its shape, with bars on the other sides).
  // `which` 0 is the effect view, 1 the source view. Empty without item,
  // picture or view.
  QRect getImageDisplayRegion(int which) const;

  // Receiver of the effect reports (not owned); kept for the owner.
  void setEffectDelegate(QObject* delegate);
  QObject* effectDelegate() const;
  // Whether the 3D effect picture is shown side by side with the source.
  void setBDisplay3DEffect(bool on);
  bool bDisplay3DEffect() const;

  // ---- editing (the edit window's two panes) -------------------------------
  // Every setter below changes the item's record at once (the record the
  // conversion reads) and redraws the output pane with it. The output pane's
  // picture is made by the same filter description the conversion engine
  // builds from the item (vododeveda's preview graph), so what it shows is
  // what the conversion writes. Without an item they do nothing.

  // 1: the source pane shows the whole picture (for cropping); 0: the same.
  void setCropRectViewMode(int mode);
  int cropRectViewMode() const;
  // The crop in source-video pixels (left, top, right, bottom; origin top
  // left). Kept inside the picture; an empty rectangle is refused.
  void setCropRect(int left, int top, int right, int bottom);
  // Rotation and flips of the output picture (the item's rotation record).
  // rotateLeft turns a quarter clockwise, rotateRight a quarter anticlockwise.
  void rotateLeft();
  void rotateRight();
  void flipHorizontal();
  void flipVertical();
  void resetRotation();
  // Aspect mode (the item's imageResizeModel): 0 full screen, 1 original,
  // 2 16:9, 3 4:3, 4 letterbox, 5 pan & scan.
  void setDisplayResizeMethod(int mode);

  // Picture effects (the item's effect record); 0 is neutral.
  void setBrightness(int value);
  void setContrast(int value);
  void setSaturation(int value);
  void setDeintelaceStyle(int style);  // 0..4
  void setVideoEnchance(bool on);
  void setVideoEffectGUID(const QString& guid);  // "" none

  // Watermark (the item's watermark record). The rectangle is in output
  // pixels (the size outputPictureSize() answers).
  // 0 none, 1 image, 2 text.
  void setWatermarkType(int type);
  void setWatermarkOpacity(int percent);  // 100 opaque
  // False, with the reason for the user in *error, when the file is missing
  // or not a picture we can read; the item is then left as it was.
  bool setWatermarkImagePath(const QString& path, QString* error = nullptr);
  //
  // A text watermark's frame holds its text: the text, the font and the
  // size set the frame (it grows or shrinks from the place the text is
  // anchored at: its top and its left, centre or right edge, and stays
  // inside the picture, the size lowered to what fits the picture); a new
  // frame (the user dragging it) keeps its place and size and sets the size
  // to the largest at which the text fits in it. The size is in pixels of
  // the output picture (the font size the records hold, see
  // WatermarkTextFont.h).
  void setTextContent(const QString& text);
  void setTextFont(const QFont& font);  // family and bold/italic
  void setTextFontSize(int points);
  void setTextFontColor(const QColor& color);
  void setWatermarkRect(int left, int top, int right, int bottom);
  // The watermark's rectangle in output pixels (a default place when the
  // record has none yet).
  tagRECT rcWatermarkRealRect() const;
  // 1: the output pane draws the watermark's frame; 0: it does not.
  void setWatermarkRectViewMode(int mode);
  int watermarkRectViewMode() const;

  // Subtitles: an inner stream (index among the item's subtitle streams, -1
  // none) and the style of an external subtitle file (the item's external
  // subtitle record).
  void changeSubtitleStream(int index);
  void setExternalSubtitleFont(const QFont& font);
  void setExternalSubtitleFontSize(int points);
  void setExternalSubtitleFontColor(const QColor& color);
  void setExternalSubtitleTrans(int transparency);                  // 0 opaque .. 100
  void setExternalSubtitleVerticalPositionPercent(float fraction);  // 0 top .. 1 bottom
  void resetExternelSubtitleYPosition();

  // Sound: the volume in percent (the effect record's first field; 100 as
  // it is) and a replacement track heard in the preview only (the item's
  // replacement fields are the caller's). changedAudioFile answers true when
  // the load started; the load delegate then gets exactly one report.
  void setEffectVolume(int percent);
  bool changedAudioFile(const QString& path);
  void clearAudioFile();
  void setLoadDelegate(IM_EffectPlayerLoadDelegate* delegate);  // not owned
  IM_EffectPlayerLoadDelegate* loadDelegate() const;

  // The size in pixels of the picture the conversion writes for the item
  // with its current edits (empty without item or picture).
  QSize outputPictureSize() const;
  // The output pane's current picture as it is shown (the pane's pixel
  // size, the picture's shape kept; null when there is none). Snapshots
  // (snapToFile) write the output picture at outputPictureSize().
  QImage outputImage() const;
  // With two panes: the output picture at outputPictureSize(), made by the
  // conversion's graph from the frame on show.
  bool snapToFile(const QString& path, int format) override;

  void setVRShowMode(int mode);
  int vrShowMode() const;
  void setVRProjectMode(int mode);
  int vrProjectMode() const;
  // Turns the view by these angles in degrees (added to the current
  // direction; x rolls, y turns left/right, z up/down; up/down stops at
  // +-90 degrees).
  void setVRRotateAngle4xDegree(double xDegree, double yDegree, double zDegree);
  // Zoom: 1 is the normal field of view, smaller is closer; kept in 0.2..1.2.
  double getVRShowScale() const;
  void setVRShowScale(double scale);

 protected:
  void mediaItemChanged() override;

 private:
  struct Edit;
  void placeCoverView();
  // A record changed: the output pane is drawn again with it (changes that
  // come quickly one after another are gathered into one redraw).
  void editChanged();
  // Draws both panes again from the item's records and the panes' sizes.
  void rebuildPanes();
  void paintWatermarkFrame(QPainter* painter);
  tagRECT watermarkRectIn(const QSize& output) const;  // rcWatermarkRealRect for that size
  // The room the text watermark takes at `pixelSize` as the conversion
  // draws it (the same font file, the widths of its letters in whole
  // pixels, its margin to the frame's edges); empty without text.
  QSizeF textWatermarkExtent(int pixelSize) const;
  // The largest pixel size (at least 1) at which the text fits in `room`.
  int textWatermarkSizeFitting(const QSizeF& room) const;
  // Stores a text watermark's frame (output pixels of `out`) and its size.
  void storeTextWatermark(const QRect& frame, int pixelSize, const QSize& out);
  // Fits the text watermark's rectangle to its text, keeping the place the
  // conversion anchors it at (its top and its left, centre or right) and
  // keeping it inside the picture.
  void fitTextWatermarkRect();
  QString pixelAspect() const;
  int displayRotation() const;    // of the item's source picture: 0, 90, 180, 270 clockwise
  QString uprightFilter() const;  // filters turning the stored picture upright; "" none  // of the
                                  // item's source picture, for the filters
  void applyAudioFilter();
  // Replacement sound.
  void hookSession();
  void addAudioTrack();
  void onFileLoaded();
  void onAudioAdded(quint64 id, int error);
  // Ends the load in progress with its one report (error "" = success).
  void endLoad(const QString& error);
  void removeAddedAudio();
  // Paused with two panes: the output pane shows the held picture through
  // the current graph at once (the core's own redraw follows later).
  bool stillWanted() const;
  void requestStill();
  void showStill();
  void onFrameReady();

  std::unique_ptr<Edit> edit_;

  QPointer<QWidget> sourceView_;
  QPointer<IM_PlayerCoverView> coverView_;
  QPointer<QObject> effectDelegate_;
  QPointer<QObject> coverWatcher_;
  bool display3DEffect_ = false;
};
