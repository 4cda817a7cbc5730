// The text field widget around the text cells: the editor's margins come
// from the cell, the cell paints while the field is not edited.

#include <gtest/gtest.h>

#include <QTest>

#include "MGTextFieldCell.h"
#include "MiddleTextFieldCellSpace.h"
#include "SkinTextField.h"
#include "TextCellTestAtlas.h"
#include "VerticallyCenteredTextFieldCell.h"

using namespace textcelltest;

TEST(TextCellField, EditorMarginsFollowTheCell) {
  VerticallyCenteredTextFieldCell centred;
  EXPECT_EQ(SkinTextField::editorMargins(centred, QSize(100, 30)), QMargins(0, 15, 0, 15));
  SkinTextFieldCell plain;
  EXPECT_EQ(SkinTextField::editorMargins(plain, QSize(100, 30)), QMargins(0, 0, 0, 0));
}

TEST(TextCellField, CellPaintsBackgroundAndTextFollowsTyping) {
  ASSERT_TRUE(registerAtlas());
  auto cell = std::make_unique<MGTextFieldCell>();
  cell->setStyle(0);
  cell->setImageName(kAtlas);
  cell->setNormalBGImageSliceName(QStringLiteral("green"));
  cell->setDrawMode(0);
  SkinTextField field(std::move(cell));
  field.resize(120, 24);
  field.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
  QImage shot = field.grab().toImage();
  EXPECT_TRUE(near(shot.pixelColor(60, 12), kGreen));
  EXPECT_TRUE(field.cell()->drawsFocusRing());

  field.setFocus();
  QTest::keyClicks(&field, QStringLiteral("abc"));
  EXPECT_EQ(field.cell()->stringValue(), QStringLiteral("abc"));
  shot = field.grab().toImage();
  EXPECT_TRUE(near(shot.pixelColor(110, 12), kGreen));  // background also while editing

  // Swapping the cell carries the text over.
  field.setCell(std::make_unique<MiddleTextFieldCellSpace>());
  EXPECT_EQ(field.cell()->stringValue(), QStringLiteral("abc"));
  field.setCell(nullptr);
  EXPECT_NE(field.cell(), nullptr);
}
