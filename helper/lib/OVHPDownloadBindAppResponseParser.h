#pragma once
// The answer to the companion-application request: the client product whose
// companion is described and the companion's id, name, version, address and
// action. Of the two "pid" elements, the one that stands beside the
// companion's "name", "version", "download_url_with_framework" or "action"
// (same parent element) is the companion's, the other the client product's;
// when both stand together, the first is the client product's. The status is
// not read. Reports bindAppParserDidFinish at the end of the answer only.

#include <QList>
#include <QSet>

#include "OVHPWebResponseParser.h"

class OVHPDownloadBindAppResponseParser : public OVHPWebResponseParser {
 public:
  using OVHPWebResponseParser::OVHPWebResponseParser;

  QString bindedProductPID() const { return bindedProductPID_; }
  QString bindAppPID() const { return bindAppPID_; }
  QString bindAppName() const { return bindAppName_; }
  QString bindAppVersion() const { return bindAppVersion_; }
  QString bindAppURL() const { return bindAppURL_; }
  QString bindAppAction() const { return bindAppAction_; }

 protected:
  void didStartElement(const QString& name, const QXmlStreamAttributes& attributes) override;
  void didEndElement(const QString& name, const QString& text) override;
  void didEndDocument() override;

 private:
  struct Pid {
    QString text;
    int parent = 0;
  };
  QList<Pid> pids_;
  QSet<int> companionParents_;  // elements holding the companion's details
  QString bindedProductPID_;
  QString bindAppPID_;
  QString bindAppName_;
  QString bindAppVersion_;
  QString bindAppURL_;
  QString bindAppAction_;
};
