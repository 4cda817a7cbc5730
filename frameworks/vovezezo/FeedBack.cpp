/*
 * Runs a form that checks a message and an address and sends them off with the ends of the log
 * files. send() gathers the attachments, then hands them to post() when there is a service
 * address, or to writeReport() when there is none. A post is asynchronous: reply_ holds the one
 * under way, and its finished handler goes on to postFinished() only while reply_ still names that
 * reply. Code that gives a post up therefore clears reply_ before it calls abort(). A report that
 * went out normally ends in finishSent(), which closes the window.
 */
#include "FeedBack.h"

#include "Bundle.h"
#include "IM_Logger.h"
#include "Paths.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHttpMultiPart>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QSet>
#include <QSysInfo>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The address typed for the last report that went out.
const QString kContactKey = QStringLiteral("VovezezoFeedbackEmail");

// The English text doubles as the lookup key, so rewording a string here also changes the key its
// translations are found under.
QString localized(const char* english) {
  return platform::Bundle::main().localizedString(QString::fromUtf8(english), QString(), QStringLiteral("FeedBack"));
}

QString info(const char* key) {
  return platform::Bundle::main().objectForInfoDictionaryKey(QString::fromLatin1(key)).toString();
}

QString sizeText(qint64 bytes) { return QLocale().formattedDataSize(bytes, 0); }

// The end of a file, at most `limit` bytes. A cut text starts at a whole line.
bool readTail(const QString& path, qint64 limit, QByteArray* data, bool* truncated) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // The size is taken once, so a log that is still growing yields no more than the bytes counted
  // here. With a limit of 1 MiB, a 3 MiB file is read from offset 2 MiB.
  const qint64 size = f.size();
  *truncated = size > limit;
  if (*truncated && !f.seek(size - limit)) return false;
  *data = f.read(std::min(size, limit));
  if (*truncated) {
    // The cut usually falls inside a line, so the bytes up to the first newline are dropped. When
    // that newline is the last byte, or there is none, the data stays as read, since dropping it
    // would leave nothing or has no place to start.
    const qsizetype newline = data->indexOf('\n');
    if (newline >= 0 && newline < data->size() - 1) data->remove(0, newline + 1);
  }
  return true;
}

// A name not yet taken: the file's name, then with its folder's name before
// it, then numbered.
QString uniqueName(const QFileInfo& file, QSet<QString>* taken) {
  QString name = file.fileName();
  // With app.log taken, app.log from folder b becomes "b-app.log"; if that is taken as well, the
  // next one is "b-app.log (2)".
  if (taken->contains(name)) name = file.dir().dirName() + QLatin1Char('-') + file.fileName();
  const QString base = name;
  for (int n = 2; taken->contains(name); ++n) name = QStringLiteral("%1 (%2)").arg(base).arg(n);
  taken->insert(name);
  return name;
}

// A file name that is safe inside the report folder.
QString safeFileName(QString name) {
  name.replace(QLatin1Char('/'), QLatin1Char('-'));
  // The underscore keeps "." and ".." from naming a folder and keeps dot files visible in the
  // report: ".log" becomes "_.log".
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.startsWith(QLatin1Char('.')))
    name.prepend(QLatin1Char('_'));
  return name;
}

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error) {
  QSaveFile f(path);
  // The data goes to a temporary file that takes the final name at commit(). If an earlier step
  // fails, commit() is not reached and a file already at the path stays untouched. A short write
  // counts as a failure.
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
    *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
    return false;
  }
  return true;
}

}  // namespace

FeedBack::FeedBack(QWidget* parent) : QDialog(parent) {
  // The widgets must exist before the next two lines fill them. resetFeedback() leaves the address
  // alone, so the stored one survives it.
  buildWindow();
  email_->setText(platform::UserDefaults::standard().stringForKey(kContactKey));
  resetFeedback();
}

FeedBack::~FeedBack() {
  // A post under way is given up, not failed: the reply's end must not
  // reach a window that is going.
  if (reply_) {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    // abort() can emit finished before it returns. The handler then finds reply_ empty, marks the
    // reply for deletion and does nothing else.
    reply->abort();
  }
}

// Called once, from the constructor. The widgets are children of the window, which frees them; the
// message field alone gets a stretch factor, so it takes up the extra height when the window
// grows.
void FeedBack::buildWindow() {
  setWindowTitle(localized("Feedback"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setMinimumSize(480, 420);
  resize(520, 460);

  intro_ = new QLabel(this);
  intro_->setWordWrap(true);
  intro_->setTextFormat(Qt::PlainText);

  auto* messageLabel = new QLabel(localized("Your message:"), this);
  message_ = new QPlainTextEdit(this);
  message_->setPlaceholderText(localized("What happened, and what did you expect?"));
  messageLabel->setBuddy(message_);

  auto* emailLabel = new QLabel(localized("Your e-mail address:"), this);
  email_ = new QLineEdit(this);
  email_->setPlaceholderText(localized("name@example.com"));
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  emailLabel->setBuddy(email_);

  attachLogs_ = new QCheckBox(localized("Attach the logs"), this);
  attachments_ = new QLabel(this);
  attachments_->setWordWrap(true);
  attachments_->setTextFormat(Qt::PlainText);
  QPalette muted = attachments_->palette();
  muted.setColor(QPalette::WindowText, QColor(110, 110, 110));
  attachments_->setPalette(muted);

  error_ = new QLabel(this);
  error_->setWordWrap(true);
  error_->setTextFormat(Qt::PlainText);
  error_->setHidden(true);

  cancel_ = new QPushButton(localized("Cancel"), this);
  send_ = new QPushButton(localized("Send"), this);
  // As the default button it also answers Enter typed in the address field.
  send_->setDefault(true);
  connect(cancel_, &QPushButton::clicked, this, &FeedBack::reject);
  connect(send_, &QPushButton::clicked, this, [this] { send(); });
  connect(attachLogs_, &QCheckBox::toggled, this, [this] { updateAttachmentsLabel(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  buttons->addWidget(send_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro_);
  layout->addWidget(messageLabel);
  layout->addWidget(message_, 1);
  layout->addWidget(emailLabel);
  layout->addWidget(email_);
  layout->addWidget(attachLogs_);
  layout->addWidget(attachments_);
  layout->addWidget(error_);
  layout->addLayout(buttons);
}

// Paths are compared as plain strings, so two spellings of one path count as two entries.
void FeedBack::addProductLogPaths(const QStringList& paths) {
  for (const QString& p : paths)
    if (!p.isEmpty() && !logPaths_.contains(p)) logPaths_ << p;
  updateAttachmentsLabel();
}

void FeedBack::addDownloadFailedURL(const QString& text) { failedURLs_ = text.trimmed(); }

void FeedBack::resetFeedback() {
  // Left running, an older post could finish later and clear or close the fresh form.
  if (reply_) {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->abort();
  }
  // The finished handler skips its own setBusy(false) for a reply that was given up, so the fields
  // are unlocked here.
  setBusy(false);
  message_->clear();
  attachLogs_->setChecked(true);
  error_->clear();
  error_->setHidden(true);
  // setChecked() emits toggled only on a change; this call covers a box that was already ticked.
  updateAttachmentsLabel();
  message_->setFocus();
}

void FeedBack::setFrameOriginWithParentRect(const QRect& parentRect) {
  // Before the window is first shown its frame may not be known yet, so the larger of the frame
  // size and the widget size is used.
  const QSize size = frameGeometry().size().expandedTo(this->size());
  // A 520 by 460 window over an 800 by 600 rectangle at (100, 100) lands at (240, 170).
  QPoint origin(parentRect.x() + (parentRect.width() - size.width()) / 2,
                parentRect.y() + (parentRect.height() - size.height()) / 2);
  const QScreen* screen = QGuiApplication::screenAt(parentRect.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    // right() is the last pixel inside the area, hence the + 1: on an area from 0 to 1919 a window
    // 520 wide may start at 1400 at most. The inner max keeps the upper bound from falling below
    // the lower one, which std::clamp requires; a window larger than the area is put at its left
    // or top edge.
    origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
  }
  move(origin);
}

int FeedBack::runModal() {
  // Modality takes effect when a window is shown, so it is set before show().
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  return exec();
}

QUrl FeedBack::serviceURL() const {
  // An address set in code wins over the configured one. The configured text is parsed strictly,
  // so a malformed address gives an invalid URL instead of a repaired one.
  if (serviceURLSet_) return serviceURL_;
  const QString configured = info("FeedbackServiceURL").trimmed();
  return configured.isEmpty() ? QUrl() : QUrl(configured, QUrl::StrictMode);
}

void FeedBack::setServiceURL(const QUrl& url) {
  serviceURLSet_ = url.isValid() && !url.isEmpty();
  serviceURL_ = serviceURLSet_ ? url : QUrl();
  // The introduction tells the user whether the report is posted or saved, which may just have
  // changed.
  updateAttachmentsLabel();
}

bool FeedBack::isValidEmailAddress(const QString& address) {
  // Compiled on first use and kept. Dots in the local part must stand between other characters.
  // The domain needs at least one dot, labels of at most 63 characters that neither begin nor end
  // with a hyphen, and a last label made of two or more letters.
  static const QRegularExpression pattern(QStringLiteral(
      R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*)"
      R"(@([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\.)+[A-Za-z]{2,63}$)"));
  // Trimming also removes a final newline, which $ would otherwise let through.
  const QString a = address.trimmed();
  return a.size() <= 254 && pattern.match(a).hasMatch();
}

QString FeedBack::reportsFolder() { return platform::Paths::state() + QStringLiteral("/Vovezezo/Feedback"); }

QString FeedBack::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

QList<FeedBack::Attachment> FeedBack::collectAttachments() const {
  QList<Attachment> out;
  // writeReport() puts the report text under this name, so an attached file called Feedback.txt
  // gets its folder's name in front.
  QSet<QString> taken{QStringLiteral("Feedback.txt")};
  auto attach = [&](const QFileInfo& file) {
    Attachment a;
    a.sourcePath = file.absoluteFilePath();
    // A file that cannot be read is logged and left out; the rest of the report still goes. Its
    // name is not claimed, as uniqueName() runs only after a successful read.
    if (!readTail(a.sourcePath, kMaxAttachmentBytes, &a.data, &a.truncated)) {
      IM_Logger::share().error(QStringLiteral("feedback: cannot read %1").arg(a.sourcePath));
      return;
    }
    a.name = safeFileName(uniqueName(file, &taken));
    out << a;
  };
  for (const QString& path : logPaths_) {
    const QFileInfo fi(path);
    if (fi.isFile()) {
      attach(fi);
    } else if (fi.isDir()) {
      // The newest regular files of the folder, not its subfolders.
      QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
      files.erase(std::remove_if(files.begin(), files.end(), [](const QFileInfo& f) { return !f.isFile(); }),
                  files.end());
      // QDir::Time sorts the newest first. Files that fail to read count towards the limit too, so
      // older ones do not take their place.
      for (qsizetype i = 0; i < files.size() && i < kMaxFilesPerFolder; ++i) attach(files[i]);
    }
  }
  return out;
}

// Works from file information alone and reads no log. Sizes are capped as the attachments are, so
// a 5 MiB log is listed with the size of the 1 MiB that would go; a folder is listed by its name
// and a slash. Paths that do not exist are passed over.
void FeedBack::updateAttachmentsLabel() {
  // What happens to the report depends on whether there is a service.
  intro_->setText(serviceURL().isEmpty()
                      ? localized("Tell us about a problem or an idea. The report is saved as a folder, with the "
                                  "files listed below, for you to pass on.")
                      : localized("Tell us about a problem or an idea. Your message, your address and the files "
                                  "listed below are sent to us; we answer at that address."));
  if (!attachLogs_->isChecked()) {
    attachments_->setText(localized("No logs go with the message."));
    return;
  }
  QStringList names;
  for (const QString& path : logPaths_) {
    const QFileInfo fi(path);
    if (fi.isFile())
      names << QStringLiteral("%1 (%2)").arg(fi.fileName(), sizeText(std::min(fi.size(), kMaxAttachmentBytes)));
    else if (fi.isDir())
      names << fi.fileName() + QLatin1Char('/');
  }
  if (!failedURLs_.isEmpty()) names << localized("the failed downloads");
  attachments_->setText(names.isEmpty() ? localized("There are no logs to attach.")
                                        : localized("Attached: %1").arg(names.join(QStringLiteral(", "))));
}

void FeedBack::showError(const QString& text) {
  QPalette p = error_->palette();
  p.setColor(QPalette::WindowText, QColor(200, 30, 30));
  error_->setPalette(p);
  error_->setText(text);
  error_->setHidden(false);
}

// Shares the label with showError(), so the colour is set back in case an earlier error left it
// red.
void FeedBack::showNote(const QString& text) {
  QPalette p = error_->palette();
  p.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
  error_->setPalette(p);
  error_->setText(text);
  error_->setHidden(false);
}

// Cancel stays enabled, as it is the way to give a post up. The address is locked because
// finishSent() reads the field again after the post, and must store the address that was sent.
void FeedBack::setBusy(bool busy) {
  send_->setEnabled(!busy);
  message_->setReadOnly(busy);
  email_->setReadOnly(busy);
  attachLogs_->setEnabled(!busy);
  send_->setText(busy ? localized("Sending…") : localized("Send"));
}

void FeedBack::showEvent(QShowEvent* event) {
  // Logs may have appeared, grown or gone since the label was last built.
  updateAttachmentsLabel();
  QDialog::showEvent(event);
}

// The Cancel button and the Escape key both arrive here.
void FeedBack::reject() {
  if (reply_) {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->abort();
    setBusy(false);
  }
  QDialog::reject();
}

QString FeedBack::reportText() const {
  QString text;
  // The values go in with one arg() call, which does not look for place markers inside text
  // already inserted.
  text += QStringLiteral("Product: %1 %2 (%3)\n")
              .arg(info("CFBundleName"), info("CFBundleShortVersionString"), info("CFBundleVersion"));
  text += QStringLiteral("System: %1, %2 %3, %4\n")
              .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                   QSysInfo::currentCpuArchitecture());
  text += QStringLiteral("Date: %1\n").arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
  text += QStringLiteral("E-mail: %1\n\n").arg(email_->text().trimmed());
  // The message is appended, not passed through arg(), so a "%1" typed by the user stays as typed.
  text += message_->toPlainText();
  if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  if (!failedURLs_.isEmpty()) text += QLatin1Char('\n') + failedURLs_ + QLatin1Char('\n');
  return text;
}

bool FeedBack::send() {
  // One post at a time: reply_ and the locked fields describe a single report.
  if (isSending()) return false;
  error_->setHidden(true);
  if (message_->toPlainText().trimmed().isEmpty()) {
    showError(localized("Please describe the problem or the idea."));
    message_->setFocus();
    return false;
  }
  if (!isValidEmailAddress(email_->text())) {
    showError(localized("Please enter a valid e-mail address, so that we can answer you."));
    email_->setFocus();
    email_->selectAll();
    return false;
  }
  // Read at this point and held in memory, so later changes to the logs do not affect the report.
  const QList<Attachment> attachments = attachLogs_->isChecked() ? collectAttachments() : QList<Attachment>();
  if (serviceURL().isValid() && !serviceURL().isEmpty()) {
    // True here means the post has started; its outcome arrives later in postFinished().
    post(attachments);
    return true;
  }
  QString error;
  if (!writeReport(attachments, &error)) {
    IM_Logger::share().error(QStringLiteral("feedback: report not written: %1").arg(error));
    showError(localized("The report could not be saved: %1").arg(error));
    return false;
  }
  // The report is complete on disk by now, so failing to reveal it is no failure of the report.
  // finishSent() is not used because it closes the window, and the note would vanish with it.
  if (!platform::Workspace::revealFiles({lastReportFolder_})) {
    // Sent in the sense that it is saved; the window says where.
    showNote(localized("Your report is saved in %1.").arg(QDir::toNativeSeparators(lastReportFolder_)));
    platform::UserDefaults::standard().setString(email_->text().trimmed(), kContactKey);
    // With the message empty, a second click on Send stops at the first check and does not write
    // the same report again.
    message_->clear();
    emit reportSent();
    return true;
  }
  finishSent();
  return true;
}

void FeedBack::post(const QList<Attachment>& attachments) {
  auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  auto addText = [multi](const char* name, const QString& value) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain; charset=utf-8"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArrayLiteral("form-data; name=\"") + name + '"');
    part.setBody(value.toUtf8());
    multi->append(part);
  };
  addText("message", message_->toPlainText());
  addText("email", email_->text().trimmed());
  addText("product", info("CFBundleName"));
  addText("version", QStringLiteral("%1 (%2)").arg(info("CFBundleShortVersionString"), info("CFBundleVersion")));
  addText("system", QStringLiteral("%1, %2 %3, %4")
                        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                             QSysInfo::currentCpuArchitecture()));
  if (!failedURLs_.isEmpty()) addText("failedURLs", failedURLs_);
  for (const Attachment& a : attachments) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    QByteArray fileName = a.name.toUtf8();
    // The name stands inside a quoted header value: a double quote would end it early and a line
    // break would split the header. A name such as a"b.log is sent as a'b.log.
    fileName.replace('"', "'");
    fileName.replace('\r', ' ');
    fileName.replace('\n', ' ');
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArrayLiteral("form-data; name=\"attachment\"; filename=\"") + fileName + '"');
    part.setBody(a.data);
    multi->append(part);
  }

  // Made at the first post and reused; the window owns it.
  if (!network_) network_ = new QNetworkAccessManager(this);
  QNetworkRequest request(serviceURL());
  // A stalled transfer is ended with an error, so it reaches postFinished() like other failures
  // and the form is unlocked.
  request.setTransferTimeout(kTransferTimeoutMs);
  QNetworkReply* reply = network_->post(request, multi);
  // The multipart body must outlive the upload, so the reply owns it and both are freed together.
  multi->setParent(reply);
  reply_ = reply;
  setBusy(true);
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    // Comes before the check so that a reply given up is freed too. Deletion is deferred because
    // the reply is still emitting this signal, and postFinished() goes on reading from it.
    reply->deleteLater();
    if (reply_ != reply) return;  // given up by the user
    postFinished();
  });
}

void FeedBack::postFinished() {
  QNetworkReply* reply = reply_;
  // Cleared before finishSent() emits reportSent(), so isSending() is already false for whoever is
  // listening.
  reply_ = nullptr;
  setBusy(false);
  // Without an HTTP answer the attribute is missing and toInt() gives 0, which fails the 2xx test
  // below.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
    IM_Logger::share().info(QStringLiteral("feedback: report posted (%1)").arg(status));
    finishSent();
    return;
  }
  // An answer of 503 is reported with its number and the server's phrase; a connection that failed
  // before any answer falls back on Qt's own error text.
  const QString reason = status >= 400 ? QStringLiteral("HTTP %1 %2").arg(status).arg(
                                             reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                                       : reply->errorString();
  IM_Logger::share().error(QStringLiteral("feedback: report not posted: %1").arg(reason));
  showError(localized("The report could not be sent (%1). Please try again later.").arg(reason));
}

bool FeedBack::writeReport(const QList<Attachment>& attachments, QString* error) {
  const QString parent = reportsFolder();
  if (!QDir().mkpath(parent)) {
    *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(parent), localized("the folder cannot be made"));
    return false;
  }
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
  QString target = QStringLiteral("%1/Feedback %2").arg(parent, stamp);
  // The stamp has a resolution of one second, so a second report within that second gets " (2)"
  // added.
  for (int n = 2; QFileInfo::exists(target); ++n) target = QStringLiteral("%1/Feedback %2 (%3)").arg(parent, stamp).arg(n);
  // Made under a hidden name and renamed once whole: a report folder is
  // never seen half written.
  const QString work = QStringLiteral("%1/.partial-%2").arg(parent).arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                        QLatin1Char('0'));
  if (!QDir().mkpath(work)) {
    *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(work), localized("the folder cannot be made"));
    return false;
  }
  bool ok = writeFileAtomically(work + QStringLiteral("/Feedback.txt"), reportText().toUtf8(), error);
  // The first failure stops the loop below, so error keeps the reason of the file that failed.
  for (const Attachment& a : attachments) {
    if (!ok) break;
    ok = writeFileAtomically(work + QLatin1Char('/') + a.name, a.data, error);
  }
  // Both names lie in the same parent folder, so this is a plain rename and copies no files.
  if (ok && !QDir().rename(work, target)) {
    *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), localized("the folder cannot be made"));
    ok = false;
  }
  if (!ok) {
    QDir(work).removeRecursively();
    return false;
  }
  // Set only after the rename, so a failed attempt leaves the folder of the last complete report
  // in place.
  lastReportFolder_ = target;
  IM_Logger::share().info(QStringLiteral("feedback: report written to %1").arg(target));
  return true;
}

// The address is remembered only once a report went out. The signal is emitted before accept(), so
// directly connected listeners run before runModal() returns.
void FeedBack::finishSent() {
  platform::UserDefaults::standard().setString(email_->text().trimmed(), kContactKey);
  message_->clear();
  emit reportSent();
  accept();
}
