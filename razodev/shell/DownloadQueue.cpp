/*
 * Defines the queue interface's virtual destructor outside the header.
 */
#include "DownloadQueue.h"

DownloadQueue::~DownloadQueue() = default;
