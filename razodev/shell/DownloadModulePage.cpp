/*
 * Defines the page's virtual destructor, giving the abstract class one home.
 */
#include "DownloadModulePage.h"

DownloadModulePage::~DownloadModulePage() = default;
