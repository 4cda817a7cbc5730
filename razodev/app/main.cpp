#include "AppDelegate.h"

int main(int argc, char** argv) { return AppDelegate::applicationMain(argc, argv); }
