#pragma once
#include <QDialog>
#include <QList>
#include <QPushButton>
#include <QSqlQuery>
#include <QString>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>
#include <QWidget>
#include <deque>
#include <functional>

#include "core/messages.h"
#include "widgets/grid.h"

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

// A push button of a screen by its objectName.
inline QPushButton* button(QWidget* w, const char* name) {
    return child<QPushButton>(w, QLatin1String(name));
}

// Clicks a row of a grid as the operator would (the list's cell click follows).
inline void clickRow(QTableView* g, int row) {
    if (auto* grid = qobject_cast<DBGridEh*>(g)) grid->setCurrentRow(row);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->visualRect(g->model()->index(row, 0)).center());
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
