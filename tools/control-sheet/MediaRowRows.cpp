// Rows of the media list row: one row of a conversion list in each of its
// statuses (ready, waiting, converting with progress and remaining time,
// paused, failed, successful, cancelling, cancelled, deleting), a merged
// middle row with its chain marks, an edit-list and a burn-list row, a VR
// clip and a song.

#include <QLinearGradient>
#include <QPainter>
#include <QFile>
#include <QTemporaryDir>

#include "Bundle.h"
#include "EncFormatMgr.h"
#include "IM_MediaItem.h"
#include "MediaItemExtended.h"
#include "MediaItemView.h"
#include "MediaItemViewCtr.h"
#include "OVMediaFileInfo.h"
#include "ProgramInfo.h"
#include "SheetRow.h"
#include "VuvavadorFunctions.h"

namespace {

// A picture for the thumbnail: a sky over a hill.
QImage landscape(const QColor& sky, const QColor& hill) {
  QImage img(320, 180, QImage::Format_RGB32);
  QPainter p(&img);
  // The gradient runs down the full 180 pixels, from a sky 30 percent lighter at the top to the
  // plain colour at the bottom.
  QLinearGradient g(0, 0, 0, 180);
  g.setColorAt(0, sky.lighter(130));
  g.setColorAt(1, sky);
  p.fillRect(img.rect(), g);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(hill);
  // Both hills are ellipses that reach past the picture: this one starts at x -60 and ends at y
  // 270, so just its upper part shows above the lower edge at 180.
  p.drawEllipse(QRectF(-60, 110, 300, 160));
  p.setBrush(hill.darker(120));
  p.drawEllipse(QRectF(150, 125, 260, 140));
  p.setBrush(QColor(255, 236, 150));
  p.drawEllipse(QRectF(240, 30, 34, 34));
  return img;
}

// The folder is made on the first call and shared by the items and the catalogue's custom file.
// QTemporaryDir removes it with its contents when the static is destroyed at program exit, so the
// source paths stay good while the rows are being built.
QTemporaryDir& workFolder() {
  static QTemporaryDir dir;
  return dir;
}

// An item as the prober makes it: 1920x1080 H.264 with two sound tracks, or
// a song without picture. Its source is a sparse file of a plausible size.
IM_MediaItemPtr makeItem(const QString& name, const QString& title, double seconds, bool video,
                         const QImage& picture = QImage()) {
  const QString path = workFolder().path() + QLatin1Char('/') + name;
  {
    // Resizing sets the length without writing any data: 184.5 seconds of video give 193,725,000
    // bytes, and a song of 214 seconds gives 5,136,000. The block ends here so that the file is
    // closed before its path is handed on. If the file can't be opened it is skipped, and the item
    // is still made.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.resize(video ? qint64(seconds * 1.05e6) : qint64(seconds * 24000));
  }
  auto program = std::make_shared<ProgramInfo>();
  program->setID(1);
  program->setMediaLength(seconds);
  if (video) {
    auto v = std::make_shared<IM_VideoStreamInfo>();
    v->setID(0);
    v->setBitRate(8000000);
    v->setFourCC(StringToFourCC(QStringLiteral("H264")));
    v->setCodecName(QStringLiteral("h264"));
    v->setVideoSrcInfo({1920, 1080, 29.97});
    program->videoStreamInfos().append(v);
  }
  const char* languages[] = {"English", "French"};
  // The sound tracks are numbered from 1 because the picture stream has ID 0. A video gets English
  // and French as 1 and 2, a song just English as 1.
  for (int i = 0; i < (video ? 2 : 1); ++i) {
    auto a = std::make_shared<IM_AudioStreamInfo>();
    a->setID(1 + i);
    a->setBitRate(192000);
    a->setFourCC(StringToFourCC(QStringLiteral("AAC ")));
    a->setCodecName(QStringLiteral("aac"));
    a->setLanguageDesc(QString::fromLatin1(languages[i]));
    a->setAudioInfo({48000, 2});
    program->audioStreamInfos().append(a);
  }
  auto info = std::make_shared<OVMediaFileInfo>();
  info->setFilePath(path);
  info->setValid(true);
  info->setDuration(seconds);
  // This repeats the formula used for the file on disk, so a change to one rate has to be made in
  // both places.
  info->setFileSize(video ? qint64(seconds * 1.05e6) : qint64(seconds * 24000));
  IM_MediaItemPtr item = IM_MediaItem::initMediaItemWithProgramInfo(program, info);
  item->setDstTitle(title);
  item->setDstName(title + QStringLiteral(".mp4"));
  // Without a catalogue, or when it does not know the ID, the item is returned with no format set
  // here.
  if (EncFormatMgr* catalogue = EncFormatMgr::sharedManager()) {
    const int id = video ? EncFormatMgr::kDefaultVideoFormatID : EncFormatMgr::kDefaultAudioFormatID;
    if (const FormatItemPtr format = catalogue->formatItemForID(id)) {
      // The empty braces give the fields defined values before the format fills in its defaults.
      tagEncodeParamEx param{};
      format->getDefaultSettings(&param);
      item->setEncodeParam(&param);
      item->setFormatId(id);
    }
  }
  item->setSupportMetadata(video);
  // A song is made without a picture argument, so no image is set on it.
  if (!picture.isNull()) item->setImage(picture);
  return item;
}

// Loads the view and takes it at one fixed size, so that the rows can be compared side by side.
QImage shootRow(MediaItemViewCtr* row) {
  MediaItemView* view = row->loadView();
  return sheetShot(view, QSize(MediaItemView::kMinimumWidth, MediaItemView::kRowHeight));
}

}  // namespace

void addMediaRowRows(std::vector<SheetRow>& rows) {
  // makeItem asks for the catalogue without paths and leaves the format out if it gets null, so
  // the catalogue has to be set up before the first item is made. One that exists already is kept.
  if (!EncFormatMgr::sharedManager())
    EncFormatMgr::sharedManager(
        platform::Bundle::main().pathForResource(QStringLiteral("Format"), QStringLiteral("pro")),
        workFolder().path() + QStringLiteral("/CustomFormat2.pro"));
  const QImage meadow = landscape(QColor(86, 150, 222), QColor(74, 150, 76));
  const QImage dusk = landscape(QColor(232, 128, 84), QColor(90, 70, 110));

  // A convert-list row after the list set it up, brought into a status.
  const auto convertRow = [&](int status, const std::function<void(MediaItemViewCtr*)>& more = {}) {
    auto row = MediaItemViewCtr::initWithMediaItem(
        makeItem(QStringLiteral("Beach day.mov"), QStringLiteral("Beach day"), 184.5, true,
                 meadow));
    row->setMergerAll(false);
    row->setSmartConvertHidden(false);
    row->initSubtitleStreams();
    // Cancelling and deleting are reached by way of converting, so such a row gets two status
    // calls in this order. The other statuses are set directly.
    if (status == MediaItemViewCtr::kStatusCanceling || status == MediaItemViewCtr::kStatusDeleting)
      row->setConverterStatus(MediaItemViewCtr::kStatusConverting);
    row->setConverterStatus(status);
    // The extra step runs last, so it can override what was set above; the merged row relies on
    // this to turn merging on again.
    if (more) more(row.get());
    return row;
  };
  struct Shot {
    QString caption;
    int status;
    std::function<void(MediaItemViewCtr*)> more;
  };
  const Shot shots[] = {
      {QStringLiteral("ready, selected"), MediaItemViewCtr::kStatusReady,
       [](MediaItemViewCtr* r) { r->setIsSelected(true); }},
      {QStringLiteral("waiting"), MediaItemViewCtr::kStatusWaiting, {}},
      {QStringLiteral("converting, 42 %, 1.5 min left, smart"), MediaItemViewCtr::kStatusConverting,
       [](MediaItemViewCtr* r) {
         // The second number is in seconds: 90 gives the 1.5 minutes of the caption.
         r->updateConvertProgress(42, 90);
         r->setIsSmartCovert(true);
       }},
      {QStringLiteral("paused at 63 %"), MediaItemViewCtr::kStatusPaused,
       [](MediaItemViewCtr* r) { r->updateConvertProgress(63, 40); r->setConverterStatus(MediaItemViewCtr::kStatusPaused); }},
      {QStringLiteral("failed"), MediaItemViewCtr::kStatusFailed, {}},
      {QStringLiteral("successful"), MediaItemViewCtr::kStatusSucceeded, {}},
      {QStringLiteral("cancelling"), MediaItemViewCtr::kStatusCanceling, {}},
      {QStringLiteral("cancelled"), MediaItemViewCtr::kStatusCanceled, {}},
      {QStringLiteral("deleting"), MediaItemViewCtr::kStatusDeleting,
       [](MediaItemViewCtr* r) { r->setWillDelete(); }},
      {QStringLiteral("failed to add to the music library"), MediaItemViewCtr::kStatusAddToiTunesFailed, {}},
  };
  // Two shots share a sheet row, so i takes 0, 2, 4, 6 and 8 for the ten entries. The entry at i +
  // 1 is read without a check, which means the array has to keep an even length.
  for (size_t i = 0; i < std::size(shots); i += 2) {
    // Both captions go in through one arg call, which replaces the two markers in a single pass,
    // so text in the first caption can't be mistaken for the second marker.
    SheetRow row{QStringLiteral("List row (%1, %2)").arg(shots[i].caption, shots[i + 1].caption), {}};
    for (size_t k = i; k < i + 2; ++k) {
      auto r = convertRow(shots[k].status, shots[k].more);
      row.cells.push_back({shots[k].caption, shootRow(r.get())});
    }
    rows.push_back(row);
  }

  {
    SheetRow row{QStringLiteral("List row (merged middle row, VR clip 3D 360 LR)"), {}};
    auto merged = convertRow(MediaItemViewCtr::kStatusReady, [](MediaItemViewCtr* r) {
      r->setMediaItemType(MediaItemViewCtr::kItemMiddle);
      r->setMergerAll(true);
    });
    row.cells.push_back({QStringLiteral("merged, middle"), shootRow(merged.get())});
    IM_MediaItemPtr vr = makeItem(QStringLiteral("Dome.mp4"), QStringLiteral("Dome"), 62, true, dusk);
    // The mode is put on the item before the row is made from it.
    setVRMode(*vr, 3);
    auto vrRow = MediaItemViewCtr::initWithMediaItem(vr);
    vrRow->setMergerAll(false);
    vrRow->initSubtitleStreams();
    row.cells.push_back({QStringLiteral("VR mode chosen"), shootRow(vrRow.get())});
    rows.push_back(row);
  }
  {
    SheetRow row{QStringLiteral("List row (edit list, edited; burn list)"), {}};
    auto edit = MediaItemViewCtr::initWithMediaItem(
        makeItem(QStringLiteral("Party.mkv"), QStringLiteral("Party"), 1260, true, dusk));
    // The edit row is marked as such and then as edited; unlike the burn row below, it gets no
    // merge setting and no subtitle setup.
    edit->setIsEdit(true);
    edit->setHasEdited();
    row.cells.push_back({QStringLiteral("edit list, edited"), shootRow(edit.get())});
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, which makes this the one clip here that is
    // longer than an hour.
    auto burn = MediaItemViewCtr::initWithMediaItem(
        makeItem(QStringLiteral("Wedding.mp4"), QStringLiteral("Wedding"), 3725, true, meadow));
    burn->setIsBurn(true);
    burn->setMergerAll(false);
    burn->initSubtitleStreams();
    row.cells.push_back({QStringLiteral("burn list"), shootRow(burn.get())});
    rows.push_back(row);
  }
  {
    SheetRow row{QStringLiteral("List row (song, title being edited)"), {}};
    // With video false the item has one sound track, no picture stream and the default audio
    // format.
    auto song = MediaItemViewCtr::initWithMediaItem(
        makeItem(QStringLiteral("Morning song.mp3"), QStringLiteral("Morning song"), 214, false));
    song->setMergerAll(false);
    song->initSubtitleStreams();
    row.cells.push_back({QStringLiteral("song"), shootRow(song.get())});
    auto editing = convertRow(MediaItemViewCtr::kStatusReady);
    // The view is loaded before renaming starts and then shot directly, because shootRow would
    // call loadView again in the middle of the edit.
    MediaItemView* view = editing->loadView();
    editing->renameDisplayName();
    row.cells.push_back({QStringLiteral("title being edited"),
                         sheetShot(view, QSize(MediaItemView::kMinimumWidth, MediaItemView::kRowHeight))});
    rows.push_back(row);
  }
}
