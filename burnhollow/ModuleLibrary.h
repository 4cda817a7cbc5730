#pragma once
// An outside module of the framework (the disc-copy engine, the DVD-Video
// builder), loaded by path at run time.
//
// A subclass names the module's file and looks its functions up in
// bindSymbols() with symbol(). A module that cannot be opened, or lacks any
// one of the functions, is closed again and none is kept: isLoaded() then
// answers false, errorString() says why, and nothing may call into it.

#include <QString>
#include <QStringList>

class ModuleLibrary {
 public:
  // The places looked at, in order: the folder of the executable, then
  // <that folder>/../lib/razodev.
  static QStringList defaultCandidates(const QString& fileName);

  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  bool isLoaded() const { return handle_ != nullptr; }
  QString path() const { return path_; }
  QString errorString() const { return error_; }

 protected:
  // dlopenMode: RTLD_LAZY or RTLD_NOW.
  ModuleLibrary(QString fileName, int dlopenMode);
  virtual ~ModuleLibrary();

  // Loads the first candidate that exists and has every function; the
  // error of the last attempt (or that none exists) is kept. Called by the
  // subclass's constructor.
  void loadFirst(const QStringList& candidates);
  // Inside bindSymbols(): the function of that name, or null (noted).
  void* symbol(const char* name);
  // Inside bindSymbols(): a function the module may lack; null when it does
  // (not noted: the module loads without it).
  void* optionalSymbol(const char* name);

  virtual void bindSymbols() = 0;
  virtual void forgetSymbols() = 0;

 private:
  bool load(const QString& path);

  QString fileName_;
  int mode_;
  void* handle_ = nullptr;
  void* loading_ = nullptr;
  QStringList missing_;
  QString path_;
  QString error_;
};
