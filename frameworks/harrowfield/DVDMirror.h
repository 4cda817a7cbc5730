#pragma once
// One copy run: mirrors the video files of a DVD (a disc, a folder holding
// VIDEO_TS, the VIDEO_TS folder itself or an ISO image) into
// <destination>/VIDEO_TS: for the video manager and every title set the IFO,
// the menu VOB, the title VOBs split into the source's parts, and the BUP.
// An information file that cannot be read or is damaged is written from its
// backup copy, and the other way round; libdvdread, which the players use,
// judges which of the two is damaged, and a run whose IFO and BUP are both
// unusable fails. An IFO or BUP of a size no DVD has (over 32 MiB) counts
// as unreadable and is never read, by the copy or by libdvdread.
//
// Never replaces a file: every output file is created anew (a file already
// there under its name fails the run with code 4), and nothing is written
// outside the destination but, while it is read, a scratch copy of a sound
// information file whose twin is unusable (in the temporary folder). Files
// and folders are synced before the run reports that it has finished.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct dvd_reader_s;
struct dvd_file_s;

class DVDMirror {
 public:
  // Messages of a run, in their order; then either Finished or Error.
  enum Message : uint32_t {
    ReadingInfo = 0,   // first: IFO number
    Starting = 1,
    CopyingInfo = 2,   // first: IFO number
    CopyingMenu = 4,   // first: IFO number of the menu's VOB
    Progress = 5,      // first: percent of the bytes, rising, 100 once synced
    Error = 6,         // first: ErrorCode; second: IFO number for InfoUnreadable
    CopyingTitle = 7,  // first: title set number; second: its first title's number
    Finished = 8,
  };
  enum ErrorCode : uint32_t {
    NotDVD = 1,
    InfoUnreadable = 2,
    DiskFull = 3,
    NoPermission = 4,
    SourceUnreadable = 5,
    Stopped = 6,
  };

  // What a run needs from its owner.
  class Control {
   public:
    virtual ~Control() = default;
    virtual void send(uint32_t message, uint32_t first, uint32_t second) = 0;
    // Called before every read of the source: waits while the run is paused
    // and answers false when it must stop.
    virtual bool proceed() = 0;
  };

  // True when the source opens as a DVD whose video manager can be read.
  static bool isReadableDVD(const std::string& source);
  // For a folder source: the path of an entry libdvdread may open as a file
  // of the DVD that is no regular file once links are followed (a FIFO, a
  // socket, a device, a folder, a link to nothing), whose open could wait
  // for ever; empty when there is none, or the source is no folder. Looks at
  // the entries only, opening none of them.
  static std::string irregularDVDFile(const std::string& source);
  // True when <destination>/VIDEO_TS would be the folder the source's own
  // files are read from (the destination is the source folder, or the folder
  // holding a VIDEO_TS source).
  static bool destinationIsSourceFolder(const std::string& source, const std::string& destination);
  DVDMirror(std::string source, std::string destination, Control& control);
  ~DVDMirror();
  DVDMirror(const DVDMirror&) = delete;
  DVDMirror& operator=(const DVDMirror&) = delete;

  // Copies everything and sends the messages of the run.
  void run();

 private:
  struct TitleSet {
    int number = 0;
    uint32_t firstTitle = 0;
    uint64_t infoBytes = 0;
    uint64_t menuBytes = 0;
    bool hasMenu = false;
    std::vector<uint64_t> titleParts;  // bytes of VTS_nn_1.VOB, _2, …
  };

  bool readStructure();
  bool prepareOutput();
  bool copyTitleSet(const TitleSet& set);
  class InfoTables;

  // libdvdread's tables of a title set's information file, never read from
  // a file of a size no DVD has; *bytes is what the copy's IFO will take
  // (the IFO's size, else the BUP's). Null when neither file gives them.
  std::unique_ptr<InfoTables> infoTables(int titleSet, std::optional<uint64_t>* bytes);
  std::optional<std::vector<uint8_t>> readInfoFile(int titleSet, bool backup);
  bool copyVobs(int titleSet, bool menu, const std::vector<uint64_t>& parts, const std::string& firstName);
  bool writeFile(const std::string& name, const uint8_t* data, size_t size);
  bool copyBlocksTo(dvd_file_s* file, uint64_t firstBlock, uint64_t blocks, const std::string& name);
  int createFile(const std::string& name);
  bool writeAll(int fd, const uint8_t* data, size_t size);
  bool finishFile(int fd);
  bool syncFiles();
  bool rewrite(int fd, const std::vector<uint8_t>& bytes);
  bool closeAfterFailure(int fd);
  bool readsAsInfoFile(int titleSet);
  bool syncFolders();
  void addProgress(uint64_t bytes);
  bool fail(ErrorCode code, uint32_t second = 0);
  bool failCreate(int error);
  bool failWrite(int error);
  bool stopped();

  std::string source_;
  std::string destination_;
  Control& control_;
  dvd_reader_s* dvd_ = nullptr;
  std::vector<TitleSet> sets_;
  int outputFolder_ = -1;             // <destination>/VIDEO_TS
  std::vector<std::string> syncDirs_;  // folders whose entries the run created
  std::vector<int> unsynced_;          // files of the title set being copied
  uint64_t totalBytes_ = 0;
  uint64_t doneBytes_ = 0;
  uint32_t lastPercent_ = 0;
  bool failed_ = false;
  struct FreeDeleter {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t[], FreeDeleter> buffer_;
};
