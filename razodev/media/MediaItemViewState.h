#pragma once
// Everything one list row shows, kept by its controller (MediaItemViewCtr)
// whether or not a view shows the row right now. A MediaItemView draws the
// row from this record; a list that recycles its views hands one to each
// row that scrolls into sight.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

struct MediaItemViewState {
  // Kind of list: 0 convert, 1 burn, 2 edit (the layout follows it).
  int viewType = 0;

  QString title;
  QImage thumbnail;
  bool selected = false;  // the arrow between source and target
  bool editFlagHidden = true;
  bool playButtonHidden = true;
  bool deleteButtonHidden = true;

  // One value of the source or the target, with its icon.
  struct Value {
    QString text;
    bool hidden = false;
  };
  Value originalTime, originalResolution, originalSize, originalFormat;
  Value targetTime, targetResolution, targetSize, targetFormat;
  bool converterCaptionHidden = false;
  bool originalBoxHidden = false;
  bool targetBoxHidden = false;
  bool blackBoxHidden = false;
  bool arrowHidden = false;

  struct Control {
    bool hidden = false;
    bool enabled = true;
  };

  // Status: the text (beside the result icon, or over it while running),
  // the result icon, and the convert and cancel buttons.
  QString statusText;
  QColor statusColor;
  // Why a failed row failed, in the engine's words (empty otherwise); the
  // status shows it as its tool tip.
  QString statusDetail;
  bool statusTextOverIcon = false;
  QString resultIconSlice;
  bool resultIconHidden = true;
  Control convertButton{false, false};
  QString convertTitle = QStringLiteral("Convert");
  Control cancelButton{true, true};

  // The box under the parameters shows the progress (true) or the track menus.
  bool showsProgress = false;
  QString progressText = QStringLiteral("0%");
  float progressValue = 0;

  QString smartBadgeSlice = QStringLiteral("Slice-picture-197_");
  bool smartBadgeHidden = true;
  bool lockUpHidden = true;
  bool lockBelowHidden = true;

  Control trimButton, cropButton, effectButton, changeFormatButton, metaDataButton;
  Control audioPullDown, audioPopUp, subtitlePullDown, vrPopUp;
  // The subtitle pull-down's title while the row has no subtitle menu.
  QString subtitleTitle;
  // The audio pull-down's chosen entry.
  int audioSelectedIndex = 0;

  // The VR pop-up's entries: a mode title, the placeholder, a separator
  // (empty title) or the setting entry; `checked` marks the current mode.
  struct MenuEntry {
    enum Kind { Placeholder, Mode, Separator, Setting } kind = Mode;
    QString title;
    bool checked = false;
  };
  QList<MenuEntry> vrEntries;
  int vrSelectedIndex = -1;
  // Grows with every change of vrEntries, so a view refills its pop-up only then.
  int vrRevision = 0;
};
