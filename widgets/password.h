#pragma once
#include <QString>

class QLineEdit;

namespace tarvo {

// Operators' passwords are kept as salted PBKDF2 hashes; every comparison goes through here.
QString hashPassword(const QString& plain);
bool passwordMatches(const QString& plain, const QString& stored);

// Makes a field a password field: what is typed shows as "*", whatever the desktop's style
// would draw.
void setPasswordEcho(QLineEdit* edit);

// The administrator's password as the database ships it.
inline constexpr const char* kInitialAdminPassword = "1";

}  // namespace tarvo
