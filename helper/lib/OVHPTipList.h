#pragma once
// An ordered list of tips with its XML form: a parent element with one "tip"
// child per tip (other children are ignored when reading). The ids present
// are kept in a set beside the list, so that a look-up or a merge costs time
// linear in the tips it takes, however long the list has grown.

#include <QDomElement>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <memory>

#include "OVHPTip.h"

class OVHPTipList {
 public:
  static std::shared_ptr<OVHPTipList> ListFromXMLNode(const QDomElement& element);
  // Appends the tips of the element's "tip" children; false only for an
  // absent element.
  bool loadFromXMLNode(const QDomElement& element);
  // Appends one "tip" element (holding only "id") per tip.
  bool saveToXMLNode(QDomElement& element) const;
  bool checkTipIsExist(const OVHPTip& tip) const;
  // Appends each tip of the other list that is not present yet.
  void addNewComeList(const OVHPTipList& other);
  // Appends the tip when it is not present yet.
  void addTip(const OVHPTip& tip);
  void clear();
  qsizetype count() const;
  QList<OVHPTip> list() const;
  // Each tip's description followed by a line break.
  QString description() const;

 private:
  // Under the lock: appends the tip unless its id is present.
  void addLocked(const OVHPTip& tip);

  mutable QMutex mutex_;
  QList<OVHPTip> list_;
  QSet<QString> ids_;  // the ids of list_
};
