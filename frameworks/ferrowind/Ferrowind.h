#pragma once
// Ferrowind: the DVD-Video builder. A caller describes the menu pages of a
// disc (each: an MPEG-2 menu movie, title buttons and navigation buttons)
// and the disc's options, then asks for a VIDEO_TS folder. The builder runs
// spumux over each page's menu movie (button highlights drawn from the
// rectangles) and dvdauthor once over the whole disc, on a thread of its
// own, and reports its progress through a callback.
//
// Loaded by path at run time (Ferrowind.so beside the executables or in
// lib/razodev); the four C functions below are its only exported symbols.
// Every other operation is reached through the objects' virtual functions,
// whose order is part of the interface.
//
// Return values: 0 = accepted, non-zero = refused (GetLastError says why).
// Rectangles: (left, top, right, bottom) in picture pixels, origin at the
// top left, right = left + width, bottom = top + height.
//
// IDFMenuPage
//   SetMenuVideo         the page's menu movie (MPEG-2 program stream); it
//                        loops while the page shows.
//   AddTitleButton       a button that plays the title movie (MPEG-2); when
//                        the title ends the disc shows this page again. A
//                        movie named by several buttons is one title.
//   AddNavigationButton  kind 1 play: the page's titles one after the other,
//                        from its first title button on, then the page
//                        again; 2 previous page, 3 next page (wrapping
//                        around at either end).
//   SetPageOption        stored (1: an ordinary page).
//   Refusals: 1 a missing path or one that is no UTF-8 text, 2 a rectangle
//   without area, 3 an unknown kind. Places partly outside the picture are
//   cut to it; a button wholly outside makes StartBuild refuse.
//
// IDFBuilderHelp
//   AddMenuPage          copies the page's content; the page object may be
//                        released or changed afterwards.
//   SetMenuPagesOption   stored (1: the pages are menu pages).
//   SetBlankMenuOption   1: the single page is a blank menu: the disc plays
//                        all titles one after the other, then shows the
//                        page, whose one button (the first button's place)
//                        plays them all again.
//   SetBurnMenuOption    0 (the default): the disc starts in the first menu
//                        page; 1: the disc starts by playing the first
//                        page's titles as its play button does.
//   SetVideoStandard     1 NTSC (720 x 480), 2 PAL (720 x 576, the default).
//   SetAspectRatio       3 16:9 (menus get widescreen and letterbox button
//                        highlights), 2 4:3 (the default).
//   StartBuild           builds <folder>/VIDEO_TS and AUDIO_TS on the
//                        builder's thread and returns at once; flags 0.
//                        Refused when there is no page or title, a file
//                        cannot be read, the folder is missing or already
//                        holds VIDEO_TS, or a build runs. The builder's
//                        own files go to a hidden work folder beside the
//                        folder (inside it when the parent cannot be
//                        written), removed at the end; after a failure or
//                        a stop the folder holds nothing of the build.
//   StopBuild            ends the running tools and what they started,
//                        waits for them and for the thread; the result
//                        becomes 7 ("stopped"). Safe when nothing runs.
//                        From inside the callback it only asks for the stop.
//   GetProgress          spumux: menu pages done in percent; author:
//                        dvdauthor's progress in percent (99 at most until
//                        the end, then 100); result: 0 while building, 6
//                        when the folder is complete, 7 when the build
//                        failed or was stopped.
//   SetProgressCallback  the callback runs on the builder's thread after
//                        each progress change and once at the end (result 6
//                        or 7); none after StopBuild has returned. It may
//                        read the progress and the error, ask for a stop,
//                        or release the builder (which then frees itself
//                        when its thread ends); it must not start a build.
//   GetLastError         a readable sentence naming the step and the file;
//                        empty after success. Valid until the next
//                        GetLastError call on the same thread or the
//                        builder's release.
//
// The tools run as child processes of the builder's thread (spumux and
// dvdauthor found in PATH, argument lists, never a shell), each in a
// process group of its own, and die with the process that loaded the
// builder.

#if defined(FERROWIND_BUILDING)
#define FERROWIND_EXPORT __attribute__((visibility("default")))
#else
#define FERROWIND_EXPORT
#endif

typedef void (*DFProgressCallback)(void* context);

class IDFMenuPage {  // virtual functions in exactly this order
 public:
  virtual int SetMenuVideo(const char* mpegPathUtf8) = 0;
  virtual int AddTitleButton(const char* titlePathUtf8, int left, int top, int right,
                             int bottom) = 0;
  virtual int AddNavigationButton(int kind /*1 play, 2 previous, 3 next*/, int left, int top,
                                  int right, int bottom) = 0;
  virtual int SetPageOption(int option) = 0;

 protected:
  virtual ~IDFMenuPage() = default;
};

class IDFBuilderHelp {  // virtual functions in exactly this order
 public:
  virtual int AddMenuPage(IDFMenuPage* page) = 0;  // copies the page's content
  virtual int SetMenuPagesOption(int) = 0;
  virtual int SetBlankMenuOption(int) = 0;
  virtual int SetBurnMenuOption(int) = 0;  // 0: the disc starts in the menu; 1: title 1
  virtual int SetVideoStandard(int) = 0;   // 1 NTSC 720x480, 2 PAL 720x576
  virtual int SetAspectRatio(int) = 0;     // 3 = 16:9, 2 = 4:3
  virtual int StartBuild(const char* folderUtf8, int flags) = 0;  // returns at once
  virtual int StopBuild() = 0;  // ends the tools and waits for them
  virtual int GetProgress(int* spumux, int* author, int* result) = 0;  // result 6 done, 7 failed
  virtual int SetProgressCallback(DFProgressCallback cb, void* context) = 0;
  virtual const char* GetLastError() = 0;  // readable sentence naming the step/file

 protected:
  virtual ~IDFBuilderHelp() = default;
};

extern "C" {
FERROWIND_EXPORT IDFMenuPage* CreateDFMenuPage();
FERROWIND_EXPORT IDFBuilderHelp* CreateDFBuildHelp();
FERROWIND_EXPORT void ReleaseDFMenuPage(IDFMenuPage*);
FERROWIND_EXPORT void ReleaseDFBuildHelp(IDFBuilderHelp*);  // stops a running build first
}

// Function pointer types for callers that resolve the functions with dlsym.
typedef IDFMenuPage* (*CreateDFMenuPageFn)();
typedef IDFBuilderHelp* (*CreateDFBuildHelpFn)();
typedef void (*ReleaseDFMenuPageFn)(IDFMenuPage*);
typedef void (*ReleaseDFBuildHelpFn)(IDFBuilderHelp*);
