// Temporary driver: prints the format picker's opening times alone, until
// media_ui_bench prints them with the other figures.
#include <QApplication>
#include <cstdio>

#include "FormatSelectorOpen.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const double first = formatSelectorFirstOpenMs();
  const double median = formatSelectorOpenMs();
  std::printf("format_selector_first_open_ms: %.1f\n", first);
  std::printf("format_selector_open_ms: %.1f\n", median);
  return median < 0 ? 1 : 0;
}
