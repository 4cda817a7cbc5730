#pragma once
// The label and value fields of the media information window and its stream
// panels: a right-aligned label ("Bit Rate:") and, beside it, a read-only
// value field whose text can be selected and scrolled when it is longer than
// the field. Both draw in the window's text colour.

#include <QColor>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// Text colour of every label, value and heading.
inline const QColor kMediaInfoTextColor(52, 49, 58);
// Colour of the separator lines.
inline const QColor kMediaInfoLineColor(204, 204, 204);
// Window and content background.
inline const QColor kMediaInfoBackgroundColor(221, 221, 221);

// Row geometry shared by the base block and the panels.
inline constexpr int kMediaInfoRowHeight = 22;
inline constexpr int kMediaInfoRowStep = 26;
inline constexpr int kMediaInfoLabelX = 16;
inline constexpr int kMediaInfoLabelWidth = 132;
inline constexpr int kMediaInfoValueX = 156;

// A label at row y of a view `width` wide.
QLabel* makeMediaInfoLabel(QWidget* parent, const QString& text, int y);
// The value field beside it, empty.
QLineEdit* makeMediaInfoValue(QWidget* parent, int y, int width);
// Sets a value and shows its start (a long text scrolls, its start stays visible).
void setMediaInfoValue(QLineEdit* field, const QString& text);
// "Name:" and "file": the line "Name: file\n" of the text form.
QString mediaInfoLine(const QLabel* label, const QLineEdit* value);
