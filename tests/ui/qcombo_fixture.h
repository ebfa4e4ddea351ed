#pragma once

// The type-ahead list box's test fixture: a small window that wires one pair the way every window
// of the program does, customers put into a copy of the template, and helpers to type and to check
// what the pair shows.

#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"
#include "test_support.h"
#include "ui/typeaheadbox.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStyleOptionComboBox>
#include <QTest>

#include <sqlite3.h>

#include <memory>
#include <optional>

namespace qcombo_testing {

using testing_support::ChronelTest;

// The test window: Combo1 and its overlay ComboEdit1, and one more control to move the focus to.

class ComboWindow : public QWidget {
public:
    ComboWindow()
        : box(new TypeAheadBox(QStringLiteral("Combo1"), QStringLiteral("ComboEdit1"), this)),
          list(box->list()), combo(box->combo()), edit(box->edit()) {
        resize(320, 120);
        box->setGeometry(10, 10, 260, 26);
        other = new QLineEdit(this);
        other->setObjectName(QStringLiteral("Text1"));
        other->setGeometry(10, 60, 120, 24);
        setTabOrder(edit, other);
        box->events().trace = [this](const QString& handler) { calls.push_back(handler); };
    }
    // Focus moves while the window goes: the trace must not outlive calls.
    ~ComboWindow() override { box->events().trace = nullptr; }

    void bind(const dao::Recordset& rs, const QString& nameField, const QString& idField) {
        box->setList(rs, nameField, idField);
    }

    TypeAheadBox* box;
    CQCombo& list;
    QComboBox* combo;
    QLineEdit* edit;
    QLineEdit* other;
    std::vector<QString> calls; // focus handlers called, in order

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && !activated_) {
            activated_ = true;
            list.AlignEditControl();
            list.ReFill();
        }
        return QWidget::event(event);
    }

private:
    bool activated_ = false;
};

// Names of customers and jobs (Type 0) put into a copy of the template, with their keys.
inline QHash<QString, qint32> addCustomers(const QString& path, const QStringList& names) {
    QHash<QString, qint32> ids;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO \"Names\" (\"NameStr\", \"UnQualName\", \"Type\") VALUES (?1, ?2, 0)",
                       -1, &insert, nullptr);
    for (const QString& name : names) {
        const QByteArray full = name.toUtf8();
        const QByteArray shown = IndentName(name).toUtf8();
        sqlite3_bind_text(insert, 1, full.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, shown.constData(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
        ids.insert(name, static_cast<qint32>(sqlite3_last_insert_rowid(db)));
    }
    sqlite3_finalize(insert);
    EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    return ids;
}

inline const QString kCustJobs = QStringLiteral("Cust:Jobs Name & ID No None");

// The customers of most tests, in the order the list shows them.
inline const QStringList kCustomers{
    QStringLiteral("#9 Depot"),
    QStringLiteral("100 Main St"),
    QStringLiteral("[Archive]"),
    QStringLiteral("Acme"),
    QStringLiteral("Acme:Roof"),
    QStringLiteral("Acme:Roof:Gutters"),
    QStringLiteral("O'Brien Builders"),
    QStringLiteral("Pipe|Line Co"),
    QStringLiteral("Say \"Cheese\" Photo"),
    QStringLiteral("Small Co"),
    QStringLiteral("Smith, John"),
    QStringLiteral("Zeta"),
};

class QComboFixture : public ChronelTest {
protected:
    void TearDown() override {
        window.reset();
        if (rs.isOpen())
            rs.Close();
        ChronelTest::TearDown();
    }

    // A timer file holding the customers, open, and the window showing them.
    void openCustomers(const QStringList& names) {
        const QString path = copyTemplate();
        ids = addCustomers(path, names);
        openAsTimerFile(path);
        showWindow(kCustJobs, QStringLiteral("NameStr"), QStringLiteral("Name ID"));
    }

    void showWindow(const QString& source, const QString& nameField, const QString& idField) {
        rs = GetRecordSet(source, dao::dbOpenSnapshot);
        window = std::make_unique<ComboWindow>();
        window->bind(rs, nameField, idField);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->edit->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    // Types into the overlay: '\b' is Backspace, '\x01' is Ctrl+A (select all).
    void type(const QString& keys, QWidget* target = nullptr) {
        if (!target)
            target = window->edit;
        for (const QChar c : keys) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(target, Qt::Key_Backspace);
            else if (c == QChar(1))
                QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
            else
                QTest::keyClick(target, c.toLatin1());
        }
    }

    // What the pair shows must be the entry the recordset is on.
    void expectSelected(const QString& name) {
        EXPECT_EQ(window->edit->text(), name);
        EXPECT_EQ(window->combo->currentText(), IndentName(name));
        EXPECT_EQ(window->list.ItemData(), ids.value(name)) << name.toStdString();
        EXPECT_EQ(window->combo->currentIndex(), rs.AbsolutePosition());
    }

    CQCombo& list() { return window->list; }

    std::unique_ptr<ComboWindow> window;
    QHash<QString, qint32> ids;
    dao::Recordset rs;
};

} // namespace qcombo_testing
