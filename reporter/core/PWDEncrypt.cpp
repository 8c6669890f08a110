#include "reporter/core/PWDEncrypt.h"

#include <QRandomGenerator>

#include <cmath>
#include <optional>

namespace reporter::PWDEncrypt {

namespace {

constexpr int groupLength = 5;
constexpr int maxCode = 255;
constexpr int maxKey = 99;
static_assert(maxCode * maxKey + fixedAddend <= 32767, "every group must fit in five digits and 16 bits");

// Digits only: a sign, blanks or an empty text are not a number here.
std::optional<long long> number(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    long long value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

bool CanEncode(const QString& password)
{
    for (const QChar c : password) {
        if (c.unicode() > maxCode)
            return false;
    }
    return true;
}

QString EncodePassword(const QString& password)
{
    return EncodePassword(password, QRandomGenerator::global()->bounded(1, maxKey + 1));
}

QString EncodePassword(const QString& password, int key)
{
    if (key < 1 || key > maxKey)
        throw std::invalid_argument("the password key must lie from 1 to 99");
    if (!CanEncode(password))
        throw PasswordCharacterError("The password holds a character that cannot be stored; "
                                     "please use letters, digits and signs of Western European languages.");
    const QString keyText = QString::number(key);
    QString encoded = QString::number(keyText.size()) + keyText;
    for (const QChar c : password)
        encoded += QStringLiteral("%1").arg(c.unicode() * key + fixedAddend, groupLength, 10, QLatin1Char('0'));
    return encoded;
}

QString DecodePassword(const QString& encoded)
{
    const QStringView text(encoded);
    const auto keyLength = number(text.left(1));
    if (!keyLength || *keyLength < 1 || 1 + *keyLength > text.size())
        return {};
    const auto key = number(text.mid(1, *keyLength));
    if (!key || *key == 0)
        return {};

    QString password;
    // Characters after the last whole group are ignored.
    for (qsizetype at = 1 + *keyLength; at + groupLength <= text.size(); at += groupLength) {
        const auto group = number(text.mid(at, groupLength));
        if (!group)
            return {};
        const double code = std::nearbyint(static_cast<double>(*group - fixedAddend) / static_cast<double>(*key));
        if (code < 0 || code > maxCode)
            return {};
        password += QChar(static_cast<char16_t>(code));
    }
    return password;
}

} // namespace reporter::PWDEncrypt
