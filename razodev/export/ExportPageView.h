#pragma once
// What the three service pages of the export window share: the page's size,
// its labels and fields, and the theme of its texts.

#include <QColor>
#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace exportpage {

// A page fills the export window's page box; the window lays its header
// strip over the top kHeaderHeight points.
inline constexpr int kPageWidth = 486;
inline constexpr int kPageHeight = 300;
inline constexpr int kHeaderHeight = 44;

// The texts of labels that the user does not edit.
inline QColor labelTextColor() { return QColor(61, 57, 58); }

QString localized(const char* text);
// A right-aligned label of the page.
QLabel* makeLabel(QWidget* page, const QString& text, const QRect& frame);
QLineEdit* makeField(QWidget* page, const QRect& frame, const char* objectName);
// Gives every label directly in the page the label text colour.
void setupTheme(QWidget* page);

}  // namespace exportpage
