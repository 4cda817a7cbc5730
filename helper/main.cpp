// Zivezoz Helper: the suite's background program.
#include <QCoreApplication>

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  return 0;
}
