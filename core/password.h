#pragma once
#include <QString>

namespace tarvo {

// Operators' passwords are kept as salted PBKDF2 hashes; every comparison goes through here.
QString hashPassword(const QString& plain);
bool passwordMatches(const QString& plain, const QString& stored);

// The administrator's password as the database ships it.
inline constexpr const char* kInitialAdminPassword = "1";

}  // namespace tarvo
