#include "reporter/core/PWDEncrypt.h"

#include "tests/support/QtPrinters.h"

#include <QSet>

#include <gtest/gtest.h>

namespace reporter {
namespace {

TEST(PWDEncrypt, EveryKeyAndEveryCodeComesBack)
{
    QString everyCode;
    for (int code = 0; code <= 255; ++code)
        everyCode += QChar(static_cast<char16_t>(code));
    for (int key = 1; key <= 99; ++key) {
        const QString encoded = PWDEncrypt::EncodePassword(everyCode, key);
        ASSERT_EQ(PWDEncrypt::DecodePassword(encoded), everyCode) << "key " << key;
    }
}

TEST(PWDEncrypt, TheStoredFormIsKeyLengthKeyAndFiveDigitGroups)
{
    const struct {
        const char* name;
        QString password;
        int key;
        QString expected;
    } cases[] = {
        // 'A' is 65: 65 * 7 + 5173 = 5628; 'b' is 98: 98 * 7 + 5173 = 5859.
        {"one-digit key", "Ab", 7,
         "17"
         "05628"
         "05859"},
        {"two-digit key", "A", 42,
         "242"
         "07903"},
        {"empty password", "", 13, "213"},
        {"a Latin-1 letter", QString::fromUtf8("\xc3\xa9"), 99,
         "299"
         "28240"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PWDEncrypt::EncodePassword(c.password, c.key), c.expected) << c.name;

    // An 8-character password: 2 + 40 digits with a one-digit key, 3 + 40 with a two-digit one.
    EXPECT_EQ(PWDEncrypt::EncodePassword("password", 9).size(), 42);
    EXPECT_EQ(PWDEncrypt::EncodePassword("password", 10).size(), 43);
}

TEST(PWDEncrypt, ARandomKeyStillDecodes)
{
    const QString first = PWDEncrypt::EncodePassword("s3cret!");
    EXPECT_EQ(PWDEncrypt::DecodePassword(first), "s3cret!");
    EXPECT_TRUE(first.size() == 37 || first.size() == 38) << first.toStdString();

    // A new key for every call: twenty encodings with one key would mean a fixed key (odds 99^-19).
    QSet<QString> encodings;
    for (int i = 0; i < 20; ++i) {
        const QString encoded = PWDEncrypt::EncodePassword("s3cret!");
        EXPECT_EQ(PWDEncrypt::DecodePassword(encoded), "s3cret!");
        encodings.insert(encoded);
    }
    EXPECT_GT(encodings.size(), 1);
}

TEST(PWDEncrypt, TextsNotOfTheStoredFormDecodeToNothing)
{
    const struct {
        const char* name;
        QString encoded;
        QString expected;
    } cases[] = {
        {"empty", "", ""},
        {"key 0",
         "10"
         "05173",
         ""},
        {"key length not a number",
         "x7"
         "05628",
         ""},
        {"key not a number",
         "1x"
         "05628",
         ""},
        {"key shorter than its length", "2", ""},
        {"group not a number",
         "17"
         "05628"
         "0a859",
         ""},
        {"a group below the addend",
         "17"
         "00001",
         ""},
        {"a group above code 255",
         "11"
         "09999",
         ""},
        {"digits after the last whole group are ignored",
         "17"
         "05628"
         "058",
         "A"},
        {"key and no group", "17", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PWDEncrypt::DecodePassword(c.encoded), c.expected) << c.name;
}

TEST(PWDEncrypt, ACharacterBeyondLatin1CannotBeStored)
{
    const QString euro = QString::fromUtf8("\xe2\x82\xac");
    EXPECT_FALSE(PWDEncrypt::CanEncode("a" + euro));
    EXPECT_TRUE(PWDEncrypt::CanEncode("abc"));
    EXPECT_THROW(PWDEncrypt::EncodePassword(euro, 5), PWDEncrypt::PasswordCharacterError);
}

} // namespace
} // namespace reporter
