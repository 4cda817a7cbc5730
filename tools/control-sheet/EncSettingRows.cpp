// Rows of the encoding settings family: the titled group box in its draw
// options, the floating tip, the settings window for a video format, an
// audio-only format, with custom boxes shown and for a custom format, and
// its three small dialogs.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

#include "Bundle.h"
#include "CMMenu.h"
#include "CMMenuItem.h"
#include "CustomNameWndCtl.h"
#include "DAZBox.h"
#include "EncFormatMgr.h"
#include "EncSettingWindowCtl.h"
#include "FloatTipView.h"
#include "MGCheckButton.h"
#include "MGPullDownButton.h"
#include "ProfileLevelWndCtl.h"
#include "QuestionMaskWndCtl.h"
#include "SheetRow.h"
#include "UserDefaults.h"

namespace {

// A group box with a label and a pull-down in it, as the settings window
// sets its groups up.
std::unique_ptr<DAZBox> groupBox(quint32 option) {
  // Every colour, gradient and gap is set whatever the option, so boxes from two calls differ only
  // in what the option makes them draw.
  auto box = std::make_unique<DAZBox>();
  box->setTitle(QStringLiteral("Video"));
  box->setTitleColor(QColor(61, 57, 58));
  box->setTitleOffset(42);
  box->setDrawOption(option);
  box->setBaselineColor(QColor(200, 200, 200));
  box->setFillColor(QColor(236, 243, 252));
  box->setGradient({{0.0, QColor(255, 255, 255)}, {1.0, QColor(214, 222, 232)}});
  box->setTitleUnderLineGap(20);
  // Label and button are children of the content view and are deleted with the box, so the caller
  // needs to hold only the returned pointer.
  auto* label = new QLabel(QStringLiteral("Encoder:"), box->contentView());
  label->setGeometry(0, 6, 70, 24);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* pull = new MGPullDownButton(box->contentView());
  auto menu = std::make_shared<CMMenu>();
  menu->addItemWithTitle(QStringLiteral("H.264"), QString(), QString());
  pull->setCmmenu(menu);
  pull->setGeometry(78, 6, 120, 24);
  return box;
}

// Shows a window, lets it settle and grabs it.
QImage windowShot(QWidget* w) {
  w->show();
  sheetWait(30);
  // The grab is turned into a QImage of its own, so the window can be hidden and destroyed
  // afterwards. It has to be taken before hide(), while the window is still laid out on screen.
  const QImage shot = w->grab().toImage();
  w->hide();
  return shot;
}

std::unique_ptr<tagEncodeParamEx> defaultsOf(const FormatItemPtr& item) {
  auto r = std::make_unique<tagEncodeParamEx>();
  // Fields that getDefaultSettings leaves alone are zero, and a null item gives a record of zeros
  // throughout. Clearing raw bytes is valid only while tagEncodeParamEx holds plain data; a member
  // such as a QString would be corrupted.
  std::memset(static_cast<void*>(r.get()), 0, sizeof(tagEncodeParamEx));
  if (item) item->getDefaultSettings(r.get());
  return r;
}

}  // namespace

void addEncSettingRows(std::vector<SheetRow>& rows) {
  {
    SheetRow row{QStringLiteral("Titled group box (DAZBox)"), {}};
    const QSize size(240, 80);
    // Each entry is the full set of flags for one box. The fill entry carries the baseline flag
    // too, so its cell shows both together.
    const std::pair<const char*, quint32> options[] = {
        {"title only (0)", 0},
        {"baseline (1)", DAZBox::kDrawBaseline},
        {"fill (2)", DAZBox::kDrawFillColor | DAZBox::kDrawBaseline},
        {"gradient (4)", DAZBox::kDrawGradient},
        {"underline (16)", DAZBox::kDrawTitleUnderline},
    };
    for (const auto& [caption, option] : options) {
      auto box = groupBox(option);
      row.cells.push_back({QString::fromLatin1(caption), sheetShot(box.get(), size)});
    }
    // Uses the same option as the baseline cell, so the disabled controls are the only difference
    // between the two.
    auto box = groupBox(DAZBox::kDrawBaseline);
    box->setGroupControlsEabled(false);
    row.cells.push_back({QStringLiteral("group disabled"), sheetShot(box.get(), size)});
    rows.push_back(row);
  }

  {
    SheetRow row{QStringLiteral("Floating tip"), {}};
    // The unique_ptr takes over the tip returned by the factory. The key "guide" also occurs in
    // the message, and that word is paired with the address.
    std::unique_ptr<FloatTipView> tip(FloatTipView::FloatTipViewWithMessage(
        QStringLiteral("Smart Fit keeps the source's settings.\nSee the guide for more."),
        {{QStringLiteral("guide"), QStringLiteral("https://www.example.com/guide")}}));
    row.cells.push_back({QStringLiteral("with a link"), sheetShot(tip.get(), tip->size())});
    rows.push_back(row);
  }

  // The settings window over the shipped catalogue, with a throw-away custom
  // format file; the one-time help stays away.
  QTemporaryDir folder;
  // The folder is declared first and therefore removed last, after the catalogue that was given a
  // path inside it.
  auto catalogue = EncFormatMgr::loadManager(
      platform::Bundle::main().pathForResource(QStringLiteral("Format"), QStringLiteral("pro")),
      folder.path() + QStringLiteral("/CustomFormat2.pro"));
  // Has to be set before the first EncSettingWindowCtl below is built and shown.
  platform::UserDefaults::standard().setBool(true, EncSettingWindowCtl::kSettingTipPopedKey);
  // Without a loaded catalogue only this row is dropped; the dialogs further down do not need one
  // and still appear.
  if (catalogue && catalogue->isLoaded()) {
    SheetRow row{QStringLiteral("Encoding settings window"), {}};
    const FormatItemPtr video = catalogue->formatItemForID(103);
    const FormatItemPtr audio = catalogue->formatItemForID(310);
    {
      // The window receives a raw pointer to the record. Declaring rec before w means the window
      // is destroyed first and never outlives its record.
      auto rec = defaultsOf(video);
      EncSettingWindowCtl w;
      w.setFormatItem(video, rec.get());
      row.cells.push_back({QStringLiteral("video format"), windowShot(&w)});
    }
    {
      auto rec = defaultsOf(audio);
      EncSettingWindowCtl w;
      w.setFormatItem(audio, rec.get());
      row.cells.push_back({QStringLiteral("audio-only format"), windowShot(&w)});
    }
    {
      auto rec = defaultsOf(video);
      rec->video.nWidth = 1000;
      rec->video.nHeight = 562;
      rec->video.nBitrate = 3300000;
      // Clears the automatic frame rate bit alone and keeps the other flags, so that the 23.5 set
      // next is an explicit choice.
      rec->encAutoFlag &= ~kEncAutoFrameRate;
      rec->video.dFrameRate = 23.5;
      EncSettingWindowCtl w;
      w.setFormatItem(video, rec.get());
      row.cells.push_back({QStringLiteral("custom boxes shown"), windowShot(&w)});
    }
    {
      // This adds a format to the shared catalogue, so it comes after the cells that show the
      // shipped formats.
      auto rec = defaultsOf(video);
      const FormatItemPtr mine =
          catalogue->addCustomFormatFromItem(video, QStringLiteral("My 720p"), rec.get(), QVariant());
      EncSettingWindowCtl w;
      w.setFormatItem(mine, rec.get());
      // No real click happens here: the button's state is set first, then its handler is called by
      // hand to act on that state.
      w.enableAudioCheckBtn()->setState(0);
      w.clickEnableAudioBtn();
      row.cells.push_back({QStringLiteral("custom format, audio off"), windowShot(&w)});
    }
    rows.push_back(row);
  }

  {
    SheetRow row{QStringLiteral("Encoding settings dialogs"), {}};
    {
      ProfileLevelWndCtl d;
      // The window is loaded before its combo boxes are used. The entries are picked by tag, not
      // by position, so reordering the lists does not change the choice.
      d.loadWindow();
      d.cbxProfile()->selectItemWithTag(100);
      d.cbxLevel()->selectItemWithTag(41);
      row.cells.push_back({QStringLiteral("profile and level"), windowShot(&d)});
    }
    {
      QuestionMaskWndCtl d;
      row.cells.push_back({QStringLiteral("help"), windowShot(&d)});
    }
    {
      CustomNameWndCtl d;
      d.txtEncSaveName()->setText(QStringLiteral("Phone 720p"));
      row.cells.push_back({QStringLiteral("custom name"), windowShot(&d)});
    }
    rows.push_back(row);
  }
}
