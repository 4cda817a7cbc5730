/*
 * Gives the tests page doubles whose calls end up in FakePageLog records held by one process-wide
 * FakePages. registerFakePages() empties the registry, clears the four records and then adds one
 * factory per requested tag, and each factory ties its page to the record of that tag. A record
 * therefore outlives its page and can be read or preset while no page exists. A page's widget is
 * made by the first view() call, kept in the record and deleted by the page's destructor. Convert
 * hand-overs and download requests can also go to a journal file, one JSON object per line, and
 * downloadRequestFromJson() reads a download line back.
 */
#include "FakePages.h"

#include "ModulePageRegistry.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The widget has no parent, so the caller must delete it unless a parent takes it over.
QWidget* makeView(const QString& name) {
  auto* view = new QWidget;
  view->setObjectName(name);
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, QColor(245, 245, 245));
  view->setPalette(palette);
  auto* layout = new QVBoxLayout(view);
  auto* label = new QLabel(name);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  return view;
}

}  // namespace

bool FakeMenuTarget::validateMenuItem(const QString&, bool* isCare) {
  if (isCare) *isCare = cares;
  return validates;
}

FakePage::FakePage(FakePageLog& log, const QString& name) : log_(log), name_(name) { ++log_.created; }
// The record holds the view in a QPointer: if a parent widget has already deleted it, this deletes
// null, which does nothing.
FakePage::~FakePage() { delete log_.view; }
QWidget* FakePage::view() {
  if (!log_.view) log_.view = makeView(name_);
  return log_.view;
}

FakeConvertPage::FakeConvertPage(FakePageLog& log) : log_(log) { ++log_.created; }
FakeConvertPage::~FakeConvertPage() { delete log_.view; }
QWidget* FakeConvertPage::view() {
  if (!log_.view) log_.view = makeView(QStringLiteral("Convert page"));
  return log_.view;
}

void FakeConvertPage::addFilesFromOtherModel(const QStringList& paths) {
  log_.addedFiles << paths;
  // Read at the time of the call, so a test can name the journal after the page was made. The
  // download page takes its journal name when it is constructed.
  const QString journal = fakePages().openedJournal;
  if (journal.isEmpty()) return;
  auto direction = [](Qt::LayoutDirection d) {
    return QString::fromLatin1(d == Qt::RightToLeft ? "rightToLeft" : "leftToRight");
  };
  QJsonObject o;
  o.insert("paths", QJsonArray::fromStringList(paths));
  o.insert("application", direction(QGuiApplication::layoutDirection()));
  if (log_.view && log_.view->window())
    o.insert("window", direction(log_.view->window()->layoutDirection()));
  QFile f(journal);
  // Compact JSON holds no line breaks, so one call gives one line, and appending keeps the earlier
  // ones. If the file cannot be opened, the call is still in the record.
  if (f.open(QIODevice::Append)) f.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
}

FakeDownloadPage::FakeDownloadPage(FakePageLog& log, QString journal) : log_(log), journal_(std::move(journal)) {
  ++log_.created;
}
FakeDownloadPage::~FakeDownloadPage() { delete log_.view; }
QWidget* FakeDownloadPage::view() {
  if (!log_.view) log_.view = makeView(QStringLiteral("Download page"));
  return log_.view;
}

void FakeDownloadPage::addMediaDownloadTask(const QString& url, const QVariantMap& params) {
  FakeDownloadRequest r;
  r.url = url;
  r.params = params;
  note(r);
}

void FakeDownloadPage::addMediaDownloadTasks(const QVariantList& items, const QString& from,
                                             const QVariantMap& params) {
  FakeDownloadRequest r;
  r.items = items;
  r.from = from;
  r.params = params;
  r.playlist = true;
  note(r);
}

void FakeDownloadPage::note(const FakeDownloadRequest& request) {
  log_.downloads << request;
  if (journal_.isEmpty()) return;
  QJsonObject o;
  o.insert("url", request.url);
  o.insert("from", request.from);
  o.insert("playlist", request.playlist);
  o.insert("params", QJsonObject::fromVariantMap(request.params));
  o.insert("items", QJsonArray::fromVariantList(request.items));
  QFile f(journal_);
  if (f.open(QIODevice::Append)) f.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
}

FakePageLog* FakePages::forTag(int tag) {
  switch (tag) {
    case 0: return &convert;
    case 1: return &download;
    case 4: return &toolbox;
    case 5: return &edit;
    default: return nullptr;
  }
}

FakePages& fakePages() {
  static FakePages pages;
  return pages;
}

void registerFakePages(const QList<int>& tags) {
  auto& registry = ModulePageRegistry::share();
  registry.removeAll();
  FakePages& pages = fakePages();
  // The four records are cleared whichever tags are asked for. The view pointers and both journal
  // names are left as they are.
  for (int tag : {0, 1, 4, 5}) {
    FakePageLog* log = pages.forTag(tag);
    log->created = log->startShowView = log->setup = log->changeToDownloadingView = 0;
    log->addedFiles.clear();
    log->dvdPaths.clear();
    log->browserItems.clear();
    log->downloads.clear();
    log->hasTask = log->recording = log->hasMenuTarget = false;
    log->menuTarget = FakeMenuTarget();
  }
  for (int tag : tags) {
    switch (tag) {
      case 0:
        registry.registerPage(tag, [] { return std::make_unique<FakeConvertPage>(fakePages().convert); });
        break;
      case 1:
        // The journal name is copied when the registry makes the page, so it must be set before
        // that moment.
        registry.registerPage(tag, [] {
          return std::make_unique<FakeDownloadPage>(fakePages().download, fakePages().downloadJournal);
        });
        break;
      case 4:
        registry.registerPage(tag, [] { return std::make_unique<FakePage>(fakePages().toolbox, "Toolbox page"); });
        break;
      case 5:
        registry.registerPage(tag, [] { return std::make_unique<FakePage>(fakePages().edit, "Edit page"); });
        break;
      default:
        break;
    }
  }
}

FakeDownloadRequest downloadRequestFromJson(const QByteArray& line) {
  // A line that is no JSON object gives an empty object, and so a request with empty fields and
  // playlist false. The keys must match those written by note().
  const QJsonObject o = QJsonDocument::fromJson(line).object();
  FakeDownloadRequest r;
  r.url = o.value("url").toString();
  r.from = o.value("from").toString();
  r.playlist = o.value("playlist").toBool();
  r.params = o.value("params").toObject().toVariantMap();
  r.items = o.value("items").toArray().toVariantList();
  return r;
}
