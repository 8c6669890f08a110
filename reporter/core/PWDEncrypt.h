#pragma once
// The stored form of the dial-up password in TYRP.ini: a text of decimal digits, made of the key
// length, a random key from 1 to 99 and one five-digit group per character (its Latin-1 code times
// the key, plus a fixed addend). It hides the password from a glance, nothing more: the file itself
// must stay the user's own.
#include <QString>

#include <stdexcept>

namespace reporter::PWDEncrypt {

// The fixed addend of every group. Settings files written with another value decode to other
// characters, so it never changes. 255 * 99 plus it stays at most 32767.
inline constexpr int fixedAddend = 5173;

class PasswordCharacterError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// True when every character of `password` has a code from 0 to 255, the only ones the form holds.
bool CanEncode(const QString& password);

// The stored form with a new random key. Throws PasswordCharacterError when !CanEncode(password).
QString EncodePassword(const QString& password);
// The stored form with the given key (1 to 99).
QString EncodePassword(const QString& password, int key);

// The clear password; "" for a text that is not of the stored form (empty, a key of 0, a key length,
// key or group that is not a number, or a group that gives no code from 0 to 255).
QString DecodePassword(const QString& encoded);

} // namespace reporter::PWDEncrypt
