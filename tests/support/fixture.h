#pragma once
#include <QDialog>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>
#include <deque>
#include <functional>

#include "core/messages.h"

namespace tarvo::test {

// Records every message box and answers questions and file dialogs from a script.
class MsgRecorder {
  public:
    MsgRecorder();
    ~MsgRecorder();

    QList<MsgEvent> events;
    // Answers for the next questions, inputs and file dialogs, in order. When empty, questions
    // are answered yes and the rest cancelled.
    std::deque<QVariant> answers;

    QStringList texts() const;
    QString last() const;  // text of the last event, empty when none
    bool saw(const QString& text) const;
    void clear() { events.clear(); }
};

// A fresh program folder with its own copy of the shipped database and an empty settings
// file, the settings object, the data module (connected unless told otherwise), instant
// timers, and recorded messages and modal dialogs.
class Fixture {
  public:
    explicit Fixture(bool connect = true);
    ~Fixture();

    QString dir() const;  // with trailing '/'
    QString dbPath() const;
    MsgRecorder msgs;

    // Logs the given operator in directly (as a successful login would).
    void loginAs(const QString& code);

    // Runs a statement with positional values; fails the test on error.
    static QSqlQuery exec(const QString& sql, const QVariantList& values = {});
    static QVariant scalar(const QString& sql, const QVariantList& values = {});
    static int count(const QString& table, const QString& where = {},
                     const QVariantList& values = {});

  private:
    QTemporaryDir tmp_;
};

// Finds a child by objectName and type, failing loudly when absent.
template <typename T>
T* child(QObject* parent, const QString& name) {
    T* c = parent->findChild<T*>(name);
    if (!c) qFatal("no child %s", qPrintable(name));
    return c;
}

// Queues a handler for the next modal dialog of type T.
template <typename T>
void onModal(std::function<void(T*)> fn) {
    Modal::push([fn](QDialog* d) {
        auto* t = qobject_cast<T*>(d);
        if (!t) qFatal("unexpected dialog %s", d->metaObject()->className());
        fn(t);
    });
}

}  // namespace tarvo::test
