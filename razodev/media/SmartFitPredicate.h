#pragma once
// A condition of the Smart-Fit rule table, read from its text and evaluated
// against an EncodeParamWrapper. The language is the comparison subset of
// the predicate format the table was designed with:
//
//   comparison   key-or-number  op  key-or-number
//                op: <  <=  =<  >  >=  =>  =  ==  !=  <>
//   combination  AND  &&   OR  ||   NOT  !   ( … )   TRUEPREDICATE  FALSEPREDICATE
//
// Keys are the wrapper's seven keys (framerate, width, height, videobitrate,
// samplerate, channel, audiobitrate); numbers are decimal, optionally signed.
// Words are case-insensitive, keys are not. A text outside this language
// gives an invalid predicate with a reason, never an exception.

#include "EncodeParamWrapper.h"

#include <QString>

#include <memory>

class SmartFitPredicate {
 public:
  static SmartFitPredicate predicateWithFormat(const QString& format);

  bool isValid() const { return root_ != nullptr; }
  QString errorString() const { return error_; }
  // False for an invalid predicate.
  bool evaluateWithObject(const EncodeParamWrapper& object) const;

  struct Node;

 private:
  std::shared_ptr<const Node> root_;
  QString error_;
};
