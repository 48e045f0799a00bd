#include "transfer/TransferFormat.h"

#include <gtest/gtest.h>

TEST(TransferFormatTest, NamesReadBackInAnyCaseAndOthersAreRefused)
{
    for (const TransferFormat format :
         {TransferFormat::Imdb, TransferFormat::Letterboxd, TransferFormat::Tellico, TransferFormat::Csv}) {
        const QString name = transferFormatName(format);
        EXPECT_EQ(transferFormatNamed(name), format) << name.toStdString();
        EXPECT_EQ(transferFormatNamed(name.toUpper()), format) << name.toStdString();
    }
    EXPECT_EQ(transferFormatNamed(QStringLiteral("xml")), std::nullopt);
    EXPECT_EQ(transferFormatNamed(QString()), std::nullopt);
}
