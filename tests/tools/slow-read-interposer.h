#pragma once
/* Slows the reads of files under one folder in this process (see
 * slow-read-interposer.c). */

#ifdef __cplusplus
extern "C" {
#endif

/* Every read of a file under folder (an absolute path without a trailing
 * slash) sleeps delayMs first, until slowReadsStop(). */
void slowReadsStart(const char* folder, int delayMs);
void slowReadsStop(void);
/* Reads sleeping right now, and reads slowed so far. */
int slowReadsWaiting(void);
long slowReadsCount(void);

#ifdef __cplusplus
}
#endif
