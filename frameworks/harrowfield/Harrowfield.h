#pragma once
// Harrowfield: the disc-copy engine. Copies a video DVD (a disc's device or
// mount path, a folder holding VIDEO_TS, the VIDEO_TS folder itself or an
// ISO image) into <destination>/VIDEO_TS on a thread of its own: every IFO
// and BUP, the menu VOBs and the title VOBs, split into parts as on the
// source. A damaged or unreadable IFO is written from its BUP (and the other
// way round). Files and folders are synced before the end is reported.
// The engine never replaces a file (one already there under a name of the
// copy ends the run with code 4), never writes outside the destination and
// never writes to the source.
//
// Loaded by path at run time; these functions are its only exported symbols.
// Paths are zero-terminated strings of 32-bit characters (UTF-32). Results
// are truth values of which the low byte counts.
//
//   DVDCopySetTask   1 when the source opens as a DVD whose VMG can be read
//                    (and the destination is not the source's own folder);
//                    starts nothing. Refused while a run is under way (also
//                    one left to end on its own, see DVDCopyStop), and for a
//                    folder source in which a file of the DVD is no regular
//                    file (a FIFO, socket, device, folder or dangling link,
//                    found by name in any case in the folder, its VIDEO_TS
//                    or its video_ts, as libdvdread finds it): its open
//                    could wait for ever.
//   DVDCopyStart     1 when the run has started on the engine's thread; 0
//                    while a run left to end on its own has not ended.
//   DVDCopyStop      1. Idle: sends nothing. During a run: the run ends at
//                    its next read with message 6 code 6, and Stop returns
//                    when the thread has ended. A thread still waiting after
//                    2 seconds (in a read or an open of the source that does
//                    not return) is left to end on its own: Stop sends the
//                    6/6 itself, on the calling thread, once the message the
//                    run may be sending has returned, and returns; the run
//                    sends nothing more, ever. Called from inside a message
//                    it only asks for the stop (a thread cannot wait for
//                    itself).
//   DVDCopyPause,    1 during a run (the run waits before its next read);
//   DVDCopyResume    0 when no run is under way (one left to end on its own
//                    counts as ended).
//   DVDCopyDestroy   Stops the run as Stop does but sends nothing, gives up
//                    the caller's handle and never sends anything more. 1
//                    when no thread of the engine runs any more (the run
//                    ended within the 2 seconds, or there was none): the
//                    engine is freed. 0 when a run was left to end on its own
//                    (from inside a message, or in a read that does not
//                    return): it frees the engine when it ends, and the
//                    caller must keep whatever it reads (the source, the
//                    destination) until then. The library must stay loaded
//                    while such a run may live (open it RTLD_NODELETE).
//   DVDCopySetAppPath, DVDCopySetMode, DVDCopySetCallBack: stored; 1.
//   DVDCopySetRunEnd stored for the next run (DVDCopyStart takes it); 1.
//                    The run calls it once, on its own thread, when it has
//                    ended and read its last: also a run left to end on its
//                    own after DVDCopyStop or DVDCopyDestroy (the one call
//                    the engine makes after a destroy). What the run read
//                    may be let go then. A run that does not start never
//                    calls it.
//
// Messages passed to the callback (message, first, second), sent from the
// engine's thread (but for the 6/6 of a run left to end on its own, sent by
// DVDCopyStop), in this order for one run:
//   0 reading IFO n          (n; 0 is VIDEO_TS.IFO)
//   1 copying starts
//   2 copying IFO n          (n), for each IFO in turn, followed by
//   4 copying a menu         (n: the IFO whose menu VOB it is)
//   7 copying title data     (n: title set, its first title's number)
//   5 progress               (percent of the bytes, rising from 0; 100 once
//                            everything is on the disk)
//   8 copying finished
// or, ending the run, with nothing sent after it:
//   6 error                  (code, second)
// Error codes: 1 not a valid DVD; 2 IFO read failure (second: the IFO
// number); 3 disk full or another write failure; 4 no write permission (or a
// file of the copy already there); 5 read failure of the source (also: VOB
// data the IFO points at missing on the source); 6 stopped by the user.
//
// The callback must not wait for a thread that may be calling DVDCopyStop or
// DVDCopyDestroy: both wait for the engine's thread (at most 2 seconds, then
// for the message it is sending).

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
typedef void (*DVDCopyRunEnd)(void* user);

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
HARROWFIELD_EXPORT int DVDCopySetRunEnd(void* handle, DVDCopyRunEnd ended, void* user);

// Function pointer types for callers that resolve the functions with dlsym.
typedef void* (*DVDCopyCreateFn)(void);
typedef int (*DVDCopySetCallBackFn)(void*, DVDCopyCallBack, void*);
typedef int (*DVDCopySetAppPathFn)(void*, const char32_t*);
typedef int (*DVDCopySetTaskFn)(void*, const char32_t*, const char32_t*);
typedef int (*DVDCopySetModeFn)(void*, int);
typedef int (*DVDCopyHandleFn)(void*);  // Start, Stop, Pause, Resume, Destroy
typedef int (*DVDCopySetRunEndFn)(void*, DVDCopyRunEnd, void*);

#ifdef __cplusplus
}
#endif
