#pragma once
// Handing media from one page to the Convert or Edit page.
//
// A page posts kAddToConverterNotification or kAddToEditNotification on the
// default notification centre, on the main thread:
// - object: a QVariantList of items, each answering its file path: a
//   QVariantMap (or QVariantHash) with the key "filePath", or a QObject*
//   with a "filePath" property;
// - user info kAminFrame (optional): where the items were, as the text of a
//   rectangle ("{{x, y}, {w, h}}", stringFromRect()) in the main window's
//   coordinates (origin at its top-left corner). The main window flies a
//   marker from there (from its centre without one) to the target page's
//   tool-bar item.
// The main window passes the paths, in order, to the page's
// addFilesFromOtherModel().

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

inline constexpr const char* kAddToConverterNotification = "AddToConverterNotification";
inline constexpr const char* kAddToEditNotification = "AddToEditNotification";
inline constexpr const char* kAminFrame = "AminFrame";

// The file paths of the items in `object`, in order. *isList tells whether
// the object is a list at all (a non-list gives no paths). Items that answer
// no path, or an empty one, are left out.
QStringList handOverFilePaths(const QVariant& object, bool* isList = nullptr);

// "{{x, y}, {w, h}}" with the shortest decimal forms of the numbers.
QString stringFromRect(const QRectF& rect);
// Reads the numbers of such a text in order (x, y, width, height); missing
// ones are 0, so a text without numbers is the zero rectangle.
QRectF rectFromString(const QString& text);
