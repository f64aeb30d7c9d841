#include "widgets/password.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QPasswordDigestor>
#include <QPointer>
#include <QProxyStyle>
#include <QRandomGenerator>
#include <QStringList>

namespace tarvo {

namespace {
constexpr int kIterations = 20000;
constexpr int kKeyLength = 32;

QByteArray derive(const QString& plain, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, plain.toUtf8(), salt,
                                              iterations, kKeyLength);
}
// The application's style in every respect but the character a password field shows.
class StarEchoStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};
}  // namespace

void setPasswordEcho(QLineEdit* edit) {
    static QPointer<StarEchoStyle> style;
    if (!style) {
        style = new StarEchoStyle;
        style->setParent(qApp);  // lives as long as the application, past every field
    }
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

QString hashPassword(const QString& plain) {
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
    return QStringLiteral("pbkdf2$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(derive(plain, salt, kIterations).toBase64()));
}

bool passwordMatches(const QString& plain, const QString& stored) {
    const QStringList parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2")) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations <= 0) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray want = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray got = derive(plain, salt, iterations);
    // Compare without stopping at the first difference.
    if (got.size() != want.size()) return false;
    unsigned char diff = 0;
    for (int i = 0; i < got.size(); ++i) diff |= static_cast<unsigned char>(got[i] ^ want[i]);
    return diff == 0;
}

}  // namespace tarvo
