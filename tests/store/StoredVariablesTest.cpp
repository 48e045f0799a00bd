#include "store/StoredVariables.h"
#include "core/CatalogueError.h"
#include "store/SecretBox.h"
#include "tests/support/CatalogueFixture.h"

#include <QFileInfo>

class StoredVariablesTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        // Has to come first: newCatalogue() needs the temporary folder and the scope prepared
        // there.
        CatalogueFixture::SetUp();
        newCatalogue();
    }
};

TEST_F(StoredVariablesTest, MissingNamesReadEmptyAndZero)
{
    EXPECT_EQ(GetVar(u"UseInternet"_qs), QString());
    EXPECT_EQ(GetVarInt(u"UseInternet"_qs), 0);
}

TEST_F(StoredVariablesTest, NamesIgnoreCaseAndStayOneRow)
{
    SetVar(u"UseInternet"_qs, u"1"_qs);
    EXPECT_EQ(GetVarInt(u"useinternet"_qs), 1);
    EXPECT_EQ(GetVarInt(u"USEINTERNET"_qs), 1);
    SetVar(u"USEinternet"_qs, u"0"_qs);
    EXPECT_EQ(scalar(u"select count(*) from DIF_VARS where NAME_U='useinternet'"_qs).toInt(), 1);
    EXPECT_EQ(GetVarInt(u"UseInternet"_qs), 0);
}

TEST_F(StoredVariablesTest, NonNumericValueRaisesOnIntegerRead)
{
    SetVar(u"login"_qs, u"12ab"_qs);
    EXPECT_THROW(GetVarInt(u"login"_qs), EConvertError);
    SetVar(u"login"_qs, QString());
    // Empty text reads as 0, like a missing name, while "12ab" is refused whole rather than read
    // as 12.
    EXPECT_EQ(GetVarInt(u"login"_qs), 0);
}

TEST_F(StoredVariablesTest, PasswordIsStoredProtectedAndReadPlain)
{
    const QString secret = u"пароль-Secret_20char"_qs;
    SetVar(u"Password"_qs, secret);
    const QString stored = scalar(u"select VALUE_U from DIF_VARS where NAME_U='password'"_qs).toString();
    EXPECT_FALSE(stored.contains(secret));
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_EQ(GetVar(u"password"_qs), secret);

    const QFileInfo key(secretKeyPath());
    ASSERT_TRUE(key.exists());
    // The mask picks the read and write bits of group and others; an empty result means none of
    // them is set.
    EXPECT_EQ(key.permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(StoredVariablesTest, PlainPasswordOfAnOlderFileComesBackUnchanged)
{
    // Written past SetVar, so the value is stored unprotected and GetVar has to recognise that.
    execSql(u"insert into DIF_VARS (NAME_U, VALUE_U) values ('password', 'plain old')"_qs);
    EXPECT_EQ(GetVar(u"password"_qs), u"plain old"_qs);
}

TEST_F(StoredVariablesTest, DamagedProtectedPasswordReadsEmpty)
{
    SetVar(u"password"_qs, u"secret"_qs);
    QString stored = scalar(u"select VALUE_U from DIF_VARS where NAME_U='password'"_qs).toString();
    const qsizetype middle = stored.size() / 2; // inside the sealed bytes, not the padding
    // The swap changes the character whatever it was: A becomes B, anything else becomes A. The
    // length stays the same, so only the content is damaged.
    stored[middle] = stored[middle] == u'A' ? u'B' : u'A';
    execSql(u"update DIF_VARS set VALUE_U=:v where NAME_U='password'"_qs, {stored});
    EXPECT_EQ(GetVar(u"password"_qs), QString());
}
