#pragma once
// The feedback window: the user writes a message and gives an e-mail
// address to be answered at; the product's logs and the list of failed
// downloads go with it.
//
// With a service address (the information-list value "FeedbackServiceURL",
// or one set here) the report is posted there as multipart/form-data:
//
//   message     the user's text
//   email       the contact address
//   product     the bundle's name
//   version     the bundle's short version and build version
//   system      the operating system and processor
//   failedURLs  the failed-download text (when there is one)
//   attachment  one part per attached file, with its file name
//
// Without one the report is written as a folder of plain files in the
// state folder ("Vovezezo/Feedback" there) and shown in the file manager.
// A failure keeps the window open with the reason; nothing is reported as
// sent that was not.
//
// The window runs application-modal on the main thread.

#include <QDialog>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

class QCheckBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;

class FeedBack : public QDialog {
  Q_OBJECT

 public:
  // One file that goes with a report.
  struct Attachment {
    QString name;        // unique within the report
    QString sourcePath;  // where it was read
    QByteArray data;     // at most kMaxAttachmentBytes: the end of the file
    bool truncated = false;
  };

  // The most of one file that is attached: its last mebibyte.
  static constexpr qint64 kMaxAttachmentBytes = 1 << 20;
  // The most files attached from one folder (the newest).
  static constexpr int kMaxFilesPerFolder = 10;
  // The longest a post may go without progress.
  static constexpr int kTransferTimeoutMs = 60000;

  explicit FeedBack(QWidget* parent = nullptr);
  ~FeedBack() override;

  // Files, or folders whose files, go with a report. Added in order; a path
  // already known is not added again. Only what exists when the report is
  // made is attached.
  void addProductLogPaths(const QStringList& paths);
  QStringList productLogPaths() const { return logPaths_; }
  // The failed-download text ("Failed URL:" and one address a line); it
  // replaces the text before. Empty: none.
  void addDownloadFailedURL(const QString& text);
  QString downloadFailedURL() const { return failedURLs_; }
  // A fresh form: no message, no error, logs attached, nothing under way.
  // The contact address stays.
  void resetFeedback();
  // Centres the window over the rectangle (screen coordinates), kept
  // inside the available area of the screen the rectangle is on.
  void setFrameOriginWithParentRect(const QRect& parentRect);
  // Shows the window in front, application-modal, and runs it until it is
  // closed: Accepted once a report went out, Rejected otherwise.
  int runModal();

  // Where reports are posted; empty: written to a folder instead.
  QUrl serviceURL() const;
  // Overrides the information list's address; an invalid URL puts it back.
  void setServiceURL(const QUrl& url);

  // Checks the message and the address, then posts or writes the report.
  // Answers false when it could not start (the reason is shown).
  bool send();
  bool isSending() const { return reply_ != nullptr; }

  // The attachments a report made now would carry.
  QList<Attachment> collectAttachments() const;

  // A plausible e-mail address: one "@", a local part and a dotted domain,
  // no spaces (surrounding spaces are ignored).
  static bool isValidEmailAddress(const QString& address);

  // The folder reports are written to without a service.
  static QString reportsFolder();
  // The folder the last report was written to; "" when none was.
  QString lastReportFolder() const { return lastReportFolder_; }

  // The text shown for a failure; "" when none is shown.
  QString errorText() const;

  // The parts of the window.
  QPlainTextEdit* messageField() const { return message_; }
  QLineEdit* emailField() const { return email_; }
  QCheckBox* attachLogsBox() const { return attachLogs_; }
  QLabel* attachmentsLabel() const { return attachments_; }
  QPushButton* sendButton() const { return send_; }
  QPushButton* cancelButton() const { return cancel_; }

 public slots:
  // Closes the window; a post under way is given up.
  void reject() override;

 signals:
  // A report was posted or written.
  void reportSent();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildWindow();
  void updateAttachmentsLabel();
  void showError(const QString& text);
  void showNote(const QString& text);
  void setBusy(bool busy);
  QString reportText() const;
  void post(const QList<Attachment>& attachments);
  void postFinished();
  bool writeReport(const QList<Attachment>& attachments, QString* error);
  void finishSent();

  QStringList logPaths_;
  QString failedURLs_;
  QUrl serviceURL_;
  bool serviceURLSet_ = false;
  QString lastReportFolder_;

  QLabel* intro_ = nullptr;
  QPlainTextEdit* message_ = nullptr;
  QLineEdit* email_ = nullptr;
  QCheckBox* attachLogs_ = nullptr;
  QLabel* attachments_ = nullptr;
  QLabel* error_ = nullptr;
  QPushButton* send_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QNetworkAccessManager* network_ = nullptr;
  QPointer<QNetworkReply> reply_;
};
