#pragma once
// The description of one tool: icon, title, description and code. Plain
// data; the page fills its tiles from its own table.

#include <QImage>
#include <QString>

struct ToolBoxItem {
  QImage favicon;
  QString title;
  QString subTitle;
  unsigned type = 0;  // the tool's code (ToolBoxViewCtrl::ToolType)
};
