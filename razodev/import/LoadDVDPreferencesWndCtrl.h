#pragma once
// The load-DVD question: how much of a DVD to import ("Main Movies Only" or
// "All Movies", stored under "ConvertExportContent" as the choice's tag 0 or
// 1) and whether to ask again ("ShowLoadDVDPreferencesWindow"). Shown as a
// sheet (window-modal) on the importing window.

#include <QDialog>
#include <functional>

class MGCheckButton;
class MGHoverButton;
class QLabel;

class LoadDVDPreferencesWndCtrl : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTagMainMovies = 0;
  static constexpr int kTagAllMovies = 1;

  explicit LoadDVDPreferencesWndCtrl(QWidget* parent = nullptr);
  ~LoadDVDPreferencesWndCtrl() override;

  // Selects the choice stored under "ConvertExportContent" and shows the
  // dialog on the window; didEnd gets 1 after "Load", 0 when the dialog was
  // closed otherwise. Either way the dialog is gone by then.
  void beginSheet(QWidget* parentWindow, std::function<void(int returnCode)> didEnd);
  // The "Load" button: stores the choice and the "show again" state, saves
  // the defaults and ends the sheet.
  void loadDVD();
  // The tag of the selected choice.
  int selectedTag() const;
  void selectTag(int tag);

  MGCheckButton* mainMoviesButton() const { return mainMovies_; }
  MGCheckButton* allMoviesButton() const { return allMovies_; }
  MGCheckButton* dontShowAgainButton() const { return dontShowAgain_; }
  MGHoverButton* loadButton() const { return load_; }

 protected:
  void reject() override;

 private:
  void windowDidLoad();
  void endSheet(int code);

  QLabel* title_ = nullptr;
  MGCheckButton* mainMovies_ = nullptr;
  MGCheckButton* allMovies_ = nullptr;
  MGCheckButton* dontShowAgain_ = nullptr;
  MGHoverButton* load_ = nullptr;
  std::function<void(int)> didEnd_;
};
