// Rows of the import sheet: the progress sheet in its states and the
// question of how much of a DVD to load.

#include <QLabel>

#include "LoadDVDPreferencesWndCtrl.h"
#include "MGHoverButton.h"
#include "MGProgressIndicator.h"
#include "MediaLoaderCtr.h"
#include "SheetRow.h"

// Puts one loader window through three states and takes a picture after each, then takes one
// picture of the DVD question with an answer already chosen. The three loader pictures form one
// row and the question forms another, and each row goes to the caller's list once its cells are
// in. Because the loader window is reused, each state sets the three labels afresh before its
// shot.
void addImportSheetRows(std::vector<SheetRow>& rows) {
  SheetRow row{QStringLiteral("Import progress sheet"), {}};
  MediaLoaderCtr ctr;
  QDialog* w = ctr.window();
  // An empty text also hides its label, so the second call removes the start title while it brings
  // in the count and the file name.
  auto state = [&](const QString& start, const QString& count, const QString& name) {
    ctr.lblStartTitle()->setText(start);
    ctr.lblStartTitle()->setVisible(!start.isEmpty());
    ctr.lblImportTitle()->setText(count);
    ctr.lblImportTitle()->setVisible(!count.isEmpty());
    ctr.lblMediaTitle()->setText(name);
    ctr.lblMediaTitle()->setVisible(!name.isEmpty());
  };
  state(QStringLiteral("Loading file..."), QString(), QString());
  ctr.mgProgressIndicator()->startAnimation();
  row.cells.push_back({QStringLiteral("starting"), sheetShot(w, w->size())});
  state(QString(), QStringLiteral("Loading files(3/5):"),
        QStringLiteral("Holiday 2024 – Beach.mp4"));
  row.cells.push_back({QStringLiteral("third of five files"), sheetShot(w, w->size())});
  // The animation is stopped before the value 40 goes in, so the third picture shows a set value.
  ctr.mgProgressIndicator()->stopAnimation();
  ctr.mgProgressIndicator()->setDoubleValue(40);
  state(QStringLiteral("Repairing damaged VOB files..."), QString(), QString());
  row.cells.push_back({QStringLiteral("repairing, 40 %"), sheetShot(w, w->size())});
  w->hide();
  rows.push_back(row);

  SheetRow question{QStringLiteral("Load DVD question"), {}};
  LoadDVDPreferencesWndCtrl dialog;
  dialog.selectTag(LoadDVDPreferencesWndCtrl::kTagMainMovies);
  question.cells.push_back(
      {QStringLiteral("main movie chosen"), sheetShot(&dialog, dialog.size())});
  dialog.hide();
  rows.push_back(question);
}
