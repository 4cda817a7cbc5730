#pragma once
// The helper program's own side of helper_bench (see HelperSideMeasures.cpp):
// collect_10000_ms (with the files written), idle_rss_mb and
// idle_wakeups_per_min. Options read from args: --short (a 30 s idle period
// instead of 5 min), --helper-runs N (counting runs, 3), --threads (each
// thread's share of the wake-ups on standard error). Changes the process's
// HOME and XDG folders: run it after anything that needs the old ones.

#include <QStringList>

namespace helperside {

// Prints the figures; 0 when every measure ran.
int run(const QStringList& args);

}  // namespace helperside
