#pragma once
// The plain record callers fill to show the warning box (see OVWarningBox.h).

#include <type_traits>

class QWidget;

struct WarningBoxParameter {
  // Window to place the box on and float above; null means the main screen.
  // Not owned; only used while the box is being shown.
  QWidget* ParentWin;
  // Position of the box's centre as fractions of the reference frame's width
  // (0 left, 1 right) and height (0 bottom, 1 top).
  float position_x;
  float position_y;
  // Close the box when it stops being the active window.
  bool bResignClose;
  // Close the box after the link was opened.
  bool bClickURLtoClose;
  // Texts, UTF-8; null shows nothing. The box copies them when it takes the
  // record, so they need to live only for the call.
  const char* str_title;
  const char* str_header;  // header line (bold)
  const char* str_text_a;
  const char* str_text_b;
  const char* str_text_c;  // shown as a link when str_url_c is given
  // Address the link opens (http or https); null or empty: no link.
  const char* str_url_c;
};

static_assert(std::is_trivially_copyable_v<WarningBoxParameter>);
static_assert(std::is_standard_layout_v<WarningBoxParameter>);
