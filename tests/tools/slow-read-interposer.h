#pragma once
/* Slows the reads of files under one folder in this process (see
 * slow-read-interposer.c). */

#ifdef __cplusplus
extern "C" {
#endif

/* Every read of a file under folder (an absolute path without a trailing
 * slash) sleeps delayMs first, until slowReadsStop(). */
void slowReadsStart(const char* folder, int delayMs);
/* The same, only for reads made on threads of that name (as set with
 * pthread_setname_np): work of the same files elsewhere goes at full speed. */
void slowReadsStartOnThreads(const char* folder, int delayMs, const char* threadName);
/* Ends the slowing; reads sleeping now come back at once. */
void slowReadsStop(void);
/* Reads sleeping right now, and reads slowed so far. */
int slowReadsWaiting(void);
long slowReadsCount(void);

#ifdef __cplusplus
}
#endif
