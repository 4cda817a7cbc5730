// The services' numbering: one row per service, each checked in every
// direction the program converts.
#include <gtest/gtest.h>

#include "ExportDelegate.h"
#include "ExportServiceTable.h"

namespace {

struct Row {
  const char* exportType;
  int row;
  int uploadType;
  const char* script;
  const char* accountKey;
  const char* typeID;
  const char* watchTitle;
  const char* successText;
  int catalogueService;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.exportType; }

class ExportServiceTableRow : public ::testing::TestWithParam<Row> {};

TEST_P(ExportServiceTableRow, EveryNumberingLeadsToTheSameService) {
  const Row& r = GetParam();
  const auto byType = ExportServiceTable::forExportType(QString::fromLatin1(r.exportType));
  ASSERT_TRUE(byType);
  EXPECT_EQ(byType->row, r.row);
  EXPECT_EQ(byType->uploadType, r.uploadType);
  EXPECT_STREQ(byType->scriptName, r.script);
  EXPECT_STREQ(byType->accountKey, r.accountKey);
  EXPECT_STREQ(byType->typeID, r.typeID);

  const auto byRow = ExportServiceTable::forRow(r.row);
  ASSERT_TRUE(byRow);
  EXPECT_STREQ(byRow->exportType, r.exportType);
  const auto byUpload = ExportServiceTable::forUploadType(r.uploadType);
  ASSERT_TRUE(byUpload);
  EXPECT_STREQ(byUpload->exportType, r.exportType);
  const auto byTypeID = ExportServiceTable::forTypeID(QString::fromLatin1(r.typeID));
  ASSERT_TRUE(byTypeID);
  EXPECT_STREQ(byTypeID->exportType, r.exportType);

  const ExportService& success = ExportServiceTable::successServiceForUploadType(r.uploadType);
  EXPECT_STREQ(success.watchTitle, r.watchTitle);
  EXPECT_STREQ(success.successText, r.successText);

  EXPECT_EQ(ExportDelegate::serviceForExportType(QString::fromLatin1(r.exportType)),
            r.catalogueService);
}

INSTANTIATE_TEST_SUITE_P(
    Services, ExportServiceTableRow,
    ::testing::Values(
        Row{"yout", 0, 1, "youtube", "YoutubeAuthorInfoKey", "Youtube", "Watch it on Youtube now",
            "The file has been successfully uploaded to Youtube.", 0},
        Row{"facb", 1, 0, "facebook", "FacebookAuthorInfoKey", "Facebook",
            "Watch it on Facebook now", "The file has been successfully uploaded to Facebook.", 1},
        Row{"vmeo", 2, 2, "vimeo", "VimeoAuthorInfoKey", "Vimeo", "Watch it on Vimeo now",
            "The file has been successfully uploaded to Vimeo.", 2}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.exportType); });

TEST(ExportServiceTable, WhatIsNotAServiceFindsNothing) {
  EXPECT_FALSE(ExportServiceTable::forExportType(QStringLiteral("none")));
  EXPECT_FALSE(ExportServiceTable::forExportType(QStringLiteral("YOUT")));
  EXPECT_FALSE(ExportServiceTable::forRow(3));
  EXPECT_FALSE(ExportServiceTable::forRow(-1));
  EXPECT_FALSE(ExportServiceTable::forUploadType(3));
  EXPECT_FALSE(ExportServiceTable::forTypeID(QStringLiteral("youtube")));
  // The catalogue's first social-network format serves anything else.
  EXPECT_EQ(ExportDelegate::serviceForExportType(QStringLiteral("none")), 0);
  EXPECT_EQ(ExportDelegate::serviceForExportType(QString()), 0);
  // Success texts of an unknown type are Facebook's.
  EXPECT_STREQ(ExportServiceTable::successServiceForUploadType(4).exportType, "facb");
  EXPECT_STREQ(ExportServiceTable::successServiceForUploadType(-7).exportType, "facb");
}

TEST(ExportServiceTable, FourCharacterCodesPutTheFirstCharacterHighest) {
  EXPECT_EQ(ExportServiceTable::fourCharCode(QStringLiteral("yout")), 0x796F7574u);
  EXPECT_EQ(ExportServiceTable::fourCharCode(QStringLiteral("upld")), 0x75706C64u);
  EXPECT_EQ(ExportServiceTable::fourCharText(0x66616362u), QStringLiteral("facb"));
  EXPECT_EQ(ExportServiceTable::fourCharCode(QStringLiteral("toolong")),
            ExportServiceTable::fourCharCode(QStringLiteral("none")));
}

}  // namespace
