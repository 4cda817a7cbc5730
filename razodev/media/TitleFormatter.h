#pragma once
// The formatter of a list row's output title: the title is the text itself,
// and an edit may not make it longer than 240 characters (UTF-16 units, as
// the field counts them). Shortening a text that is already too long is
// allowed, so a title set by the program is never stuck.

#include <QString>
#include <QVariant>

class TitleFormatter {
 public:
  static constexpr int kMaxTitleLength = 240;

  // A range of the text: start and length, in UTF-16 units.
  struct Range {
    int location = 0;
    int length = 0;
    bool operator==(const Range& other) const = default;
  };

  // The object itself when it is a string, else its text value (a number as
  // its digits).
  QString stringForObjectValue(const QVariant& object) const;
  // The object is the string itself; always true.
  bool getObjectValue(QVariant* object, const QString& string, QString* error = nullptr) const;
  // True when the proposed text has at most 240 characters or is not longer
  // than the original one. Otherwise the proposed text and selection become
  // the original ones and the answer is false (no error text).
  bool isPartialStringValid(QString* proposed, Range* proposedSelection, const QString& original,
                            const Range& originalSelection, QString* error = nullptr) const;
};
