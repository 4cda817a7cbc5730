// Rows of the format picker: its view on a category tab with a chosen
// format, while a search narrows the lists, when a search finds nothing,
// on "Recently", and a custom format row under the pointer.

#include <QTemporaryDir>
#include <memory>

#include "Bundle.h"
#include "EncFormatMgr.h"
#include "FormatDetailTCV.h"
#include "FormatSelectViewCtrl.h"
#include "HoverTableView.h"
#include "MGSearchField.h"
#include "SheetRow.h"

#include <cstring>

namespace {

// The shipped catalogue with two recent formats and one custom format.
std::unique_ptr<EncFormatMgr> sheetCatalogue(const QTemporaryDir& dir) {
  // The custom format file lies inside dir, so the caller has to keep dir alive for as long as the
  // catalogue.
  auto catalogue = EncFormatMgr::loadManager(
      platform::Bundle::main().pathForResource(QStringLiteral("Format"), QStringLiteral("pro")),
      dir.filePath(QStringLiteral("CustomFormat2.pro")));
  if (const FormatItemPtr base = catalogue->formatItemForID(102)) {
    tagEncodeParamEx record;
    // The order counts: clear the record, let the base format fill in its defaults, then replace
    // the bitrate. Set earlier, the 8000000 could be overwritten by the defaults.
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    base->getDefaultSettings(&record);
    record.video.nBitrate = 8000000;
    // addFormatSelectorRows finds this format again by its title, so the two strings must stay
    // identical.
    catalogue->addCustomFormatFromItem(base, QStringLiteral("My 1080p 8 Mb/s"), &record);
  }
  // The cell for the Recently tab addresses row 1, so at least two of these entries are needed.
  catalogue->setRecentlyFormatForID(511);
  catalogue->setRecentlyFormatForID(302);
  catalogue->setRecentlyFormatForID(103);
  return catalogue;
}

}  // namespace

void addFormatSelectorRows(std::vector<SheetRow>& rows) {
  QTemporaryDir dir;
  auto catalogue = sheetCatalogue(dir);
  const QSize size(FormatSelectViewCtrl::kViewWidth, FormatSelectViewCtrl::kViewHeight);
  SheetRow row{QStringLiteral("Format selector"), {}};
  {
    // Each cell builds a new view over the one catalogue, so searches and selections do not carry
    // over. The views hold a raw pointer and end before the catalogue does.
    FormatSelectViewCtrl view(catalogue.get());
    view.setFormatItemID(102);
    row.cells.push_back({QStringLiteral("Video tab, HD 1080P chosen"), sheetShot(&view, size)});
  }
  {
    FormatSelectViewCtrl view(catalogue.get());
    view.setFormatItemID(511);
    view.show();
    view.filter()->setText(QStringLiteral("pro"));  // as typed
    // The filter is run by hand after the text is set, so the lists are narrowed without any
    // typing.
    view.updateFilter(view.filter());
    row.cells.push_back({QStringLiteral("Devices, search \"pro\""), sheetShot(&view, size)});
  }
  {
    FormatSelectViewCtrl view(catalogue.get());
    view.setFormatItemID(302);
    view.show();
    view.filter()->setText(QStringLiteral("xyz"));
    view.updateFilter(view.filter());
    row.cells.push_back({QStringLiteral("search finds nothing"), sheetShot(&view, size)});
  }
  {
    FormatSelectViewCtrl view(catalogue.get());
    view.setFormatItemID(987654);  // unknown: the Recently tab
    view.show();
    // Rows count from 0, so 1 is the second. If there is no such cell, or it has another type, the
    // cast gives null and the shot is taken without the hover look.
    if (auto* cell = qobject_cast<FormatDetailTCV*>(view.tblvFormatList()->viewAtColumn(0, 1, true)))
      cell->setMouseInside(true);
    row.cells.push_back({QStringLiteral("Recently, second row under the pointer"), sheetShot(&view, size)});
  }
  {
    FormatSelectViewCtrl view(catalogue.get());
    const FormatItemPtr custom = catalogue->formatItemForTitle(QStringLiteral("My 1080p 8 Mb/s"));
    // If the custom format was not added, the view falls back to 102, the format it would have
    // been based on.
    view.setFormatItemID(custom ? custom->iD() : 102);
    view.show();
    // The custom format is expected in the last row. Both the row and its settings button are told
    // that the pointer is inside.
    const int last = view.tblvFormatList()->numberOfRows() - 1;
    if (auto* cell = qobject_cast<FormatDetailTCV*>(view.tblvFormatList()->viewAtColumn(0, last, true))) {
      cell->setMouseInside(true);
      cell->setMouseInSideModifyBtn(true);
    }
    row.cells.push_back({QStringLiteral("custom format chosen, pointer on its settings"), sheetShot(&view, size)});
  }
  rows.push_back(row);
}
