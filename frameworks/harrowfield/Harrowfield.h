#pragma once
// Harrowfield: the disc-copy engine. Copies a video DVD (a disc, a folder
// holding VIDEO_TS, the VIDEO_TS folder itself or an ISO image) into
// <destination>/VIDEO_TS on a thread of its own, reporting through a C
// callback. Loaded by path at run time; these are its only exported symbols.
//
// Paths are zero-terminated strings of 32-bit characters (UTF-32). Results
// are truth values of which the low byte counts.
//
// Messages passed to the callback (message, first, second), all sent from
// the engine's copy thread, in this order for one run:
//   0 reading IFO n          (n)
//   1 copying starts
//   2 copying IFO file n     (n)
//   4 copying a menu         (VOB index: 0 for VIDEO_TS, else the title set)
//   7 copying title data     (title set number, title number)
//   5 progress               (percent of the bytes, rising, 0..100)
//   8 copying finished       (the files and folders are synced)
//   6 error                  (code; for code 2 the IFO number is the second)
// Error codes: 1 not a valid DVD, 2 IFO read failure, 3 disk full,
// 4 no write permission, 5 read failure of the source, 6 stopped by the user.
// After message 6 nothing more is sent for that run.

#include <stdint.h>

#if defined(HARROWFIELD_BUILDING)
#define HARROWFIELD_EXPORT __attribute__((visibility("default")))
#else
#define HARROWFIELD_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

typedef int (*DVDCopyCallBack)(void* user, uint32_t message, uint32_t first, uint32_t second);

HARROWFIELD_EXPORT void* DVDCopyCreate(void);
HARROWFIELD_EXPORT int DVDCopySetCallBack(void* handle, DVDCopyCallBack callback, void* user);
HARROWFIELD_EXPORT int DVDCopySetAppPath(void* handle, const char32_t* path);
HARROWFIELD_EXPORT int DVDCopySetTask(void* handle, const char32_t* source, const char32_t* destination);
HARROWFIELD_EXPORT int DVDCopySetMode(void* handle, int mode);
HARROWFIELD_EXPORT int DVDCopyStart(void* handle);
HARROWFIELD_EXPORT int DVDCopyStop(void* handle);
HARROWFIELD_EXPORT int DVDCopyPause(void* handle);
HARROWFIELD_EXPORT int DVDCopyResume(void* handle);
HARROWFIELD_EXPORT int DVDCopyDestroy(void* handle);

// Function pointer types for callers that resolve the functions with dlsym.
typedef void* (*DVDCopyCreateFn)(void);
typedef int (*DVDCopySetCallBackFn)(void*, DVDCopyCallBack, void*);
typedef int (*DVDCopySetAppPathFn)(void*, const char32_t*);
typedef int (*DVDCopySetTaskFn)(void*, const char32_t*, const char32_t*);
typedef int (*DVDCopySetModeFn)(void*, int);
typedef int (*DVDCopyHandleFn)(void*);  // Start, Stop, Pause, Resume, Destroy

#ifdef __cplusplus
}
#endif
