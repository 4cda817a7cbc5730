#pragma once
// One entry of the format catalogue: an output format with its container,
// extension, category and encoder choices.

#include <QString>
#include <QStringList>

#include <memory>

class FormatItem {
 public:
  int iD() const { return id_; }
  QString title() const { return title_; }
  QString formalTitle() const { return formalTitle_; }   // "" when none
  QString category() const { return category_; }
  int categoryid() const { return categoryId_; }
  int formalCategoryid() const { return formalCategoryId_; }
  QString formatExt() const { return formatExt_; }       // output extension, e.g. ".mp4"
  bool isCustomFormat() const { return isCustom_; }
  bool shouldAddVRSuffix() const { return vrSuffix_; }
  bool isVR() const { return isVR_; }
  // Bits per second per 23,040,000 pixel-frames of picture, for size estimates.
  double baseEstimateBitrate() const { return baseEstimateBitrate_; }
  QStringList getVideoEncList() const { return videoEncoders_; }
  QStringList getAudioEncList() const { return audioEncoders_; }

  void setID(int v) { id_ = v; }
  void setTitle(const QString& v) { title_ = v; }
  void setFormalTitle(const QString& v) { formalTitle_ = v; }
  void setCategory(const QString& v) { category_ = v; }
  void setCategoryid(int v) { categoryId_ = v; }
  void setFormalCategoryid(int v) { formalCategoryId_ = v; }
  void setFormatExt(const QString& v) { formatExt_ = v; }
  void setIsCustomFormat(bool v) { isCustom_ = v; }
  void setShouldAddVRSuffix(bool v) { vrSuffix_ = v; }
  void setIsVR(bool v) { isVR_ = v; }
  void setBaseEstimateBitrate(double v) { baseEstimateBitrate_ = v; }
  void setVideoEncList(const QStringList& v) { videoEncoders_ = v; }
  void setAudioEncList(const QStringList& v) { audioEncoders_ = v; }

 private:
  int id_ = 0;
  QString title_;
  QString formalTitle_;
  QString category_;
  int categoryId_ = 0;
  int formalCategoryId_ = 0;
  QString formatExt_;
  bool isCustom_ = false;
  bool vrSuffix_ = false;
  bool isVR_ = false;
  double baseEstimateBitrate_ = 0;
  QStringList videoEncoders_;
  QStringList audioEncoders_;
};

using FormatItemPtr = std::shared_ptr<FormatItem>;
