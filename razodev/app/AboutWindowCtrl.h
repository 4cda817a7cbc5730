#pragma once
// The About window: the application's name, version, an introduction, the
// home-page and product-page links and the copyright line, taken from the
// bundle's information list and the localisation table "AboutWindowCtrl".
// The window is made once, kept by its owner and shown again on each use.

#include <QObject>
#include <QString>

class BackgroundView;
class OVUrlLabel;
class QLabel;
class QWidget;

class AboutWindowCtrl : public QObject {
  Q_OBJECT

 public:
  // Lays the window out and fills it (windowDidLoad).
  AboutWindowCtrl();
  ~AboutWindowCtrl() override;

  QWidget* window() const { return window_; }
  // Shows the window (again), in front and active.
  void showWindow();

  // The strings table the window's texts come from.
  static QString localizationTable() { return QStringLiteral("AboutWindowCtrl"); }

  // Outlets.
  BackgroundView* titleBarView() const { return titleBarView_; }
  QLabel* lblWindowTitle() const { return lblWindowTitle_; }
  QLabel* iconImageView() const { return iconImageView_; }
  QLabel* displayBrand() const { return displayBrand_; }
  QLabel* displayName() const { return displayName_; }
  QLabel* displayVersion() const { return displayVersion_; }
  QLabel* learnMore() const { return learnMore_; }
  QLabel* companyInfo() const { return companyInfo_; }
  QLabel* copyright() const { return copyright_; }
  OVUrlLabel* homePage() const { return homePage_; }
  OVUrlLabel* productPage() const { return productPage_; }
  QLabel* companyLogoImageView() const { return companyLogoImageView_; }

 private:
  void loadWindow();
  void windowDidLoad();
  void setupLink(OVUrlLabel* link, const QString& urlKey, const QString& textKey, const QString& english);

  QWidget* window_ = nullptr;  // owned (deleted with this controller)
  BackgroundView* titleBarView_ = nullptr;
  QLabel* lblWindowTitle_ = nullptr;
  QLabel* iconImageView_ = nullptr;
  QLabel* displayBrand_ = nullptr;
  QLabel* displayName_ = nullptr;
  QLabel* displayVersion_ = nullptr;
  QLabel* learnMore_ = nullptr;
  QLabel* companyInfo_ = nullptr;
  QLabel* copyright_ = nullptr;
  OVUrlLabel* homePage_ = nullptr;
  OVUrlLabel* productPage_ = nullptr;
  QLabel* companyLogoImageView_ = nullptr;
};
