#pragma once
// The helper's command-line client: "zivezoz-helper --call CLASS SELECTOR
// ARG..." sends one event to the running helper and prints its reply text
// and a line break (exit 0); a call without a reply text prints nothing
// (exit 0); a refused call or no running helper prints a message on the
// error output (exit 1).

#include <QString>
#include <QStringList>

class QTextStream;

class OVHPEventCall {
 public:
  // args: CLASS SELECTOR ARG... (what follows "--call"), sent to the
  // program's own bundle id.
  static int run(const QStringList& args);
  // The same to the endpoint of bundleId, printing to out and err.
  static int run(const QStringList& args, const QString& bundleId, QTextStream& out,
                 QTextStream& err);
};
