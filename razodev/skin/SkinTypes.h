#pragma once
// Small shared definitions of the skinned control kit.

#include <QObject>

#include <functional>

// The answer of the kit's controls for an index or tag they cannot find
// (the largest signed 32-bit value).
constexpr int NSNotFound = 0x7FFFFFFF;

// An action sent by a control: the callee receives the control that sent it.
using SkinAction = std::function<void(QObject* sender)>;

// The look a skinned cell is drawn in, decided from its state flags.
enum class SkinCellState {
  Normal = 0,
  Hover = 1,
  Down = 2,
  Disabled = 3,
};

// Draw modes of the hover button and its kin: 1 three parts, 2 nine parts,
// any other value the whole slice.
enum SkinHoverDrawMode : int {
  kHoverDrawWhole = 0,
  kHoverDrawThreePart = 1,
  kHoverDrawNinePart = 2,
};

// The kit's dark text colour, as components of 255.
constexpr int kSkinDarkTextRed = 52;
constexpr int kSkinDarkTextGreen = 49;
constexpr int kSkinDarkTextBlue = 58;
