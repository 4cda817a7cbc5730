#pragma once
// XML documents shaped to make a reader's time grow faster than their size:
// nesting tens of thousands deep (with and without namespace prefixes),
// entities declared in a document type, thousands of attributes or namespace
// declarations, and a deep document in UTF-16 that a walk over ASCII bytes
// would not see. Every reader of XML from outside must refuse each of them,
// or read it, within hostileXmlBudgetMs() of processor time.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace testsupport {

struct HostileXml {
  QString label;
  QByteArray data;
};

// The table, each document about 300 KB. `root` names the document element
// (a reader that wants "plist" or "rss" then gets past its first look), and
// `inner` is put right inside it, so a document can hold what a reader looks
// for before the hostile part begins.
QList<HostileXml> hostileXmlDocuments(const QByteArray& root = "root",
                                      const QByteArray& inner = QByteArray());

// The processor time a reader may spend on one of them: 100 ms for 300 KB in
// an optimised build, 2 s under the sanitizers or without optimisation.
qint64 hostileXmlBudgetMs();

// The processor time (user and system, all of this process's threads) that fn takes, in ms.
qint64 processorMs(const std::function<void()>& fn);

}  // namespace testsupport
