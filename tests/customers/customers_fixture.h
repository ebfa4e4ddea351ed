#pragma once

// What the customer list and contact dialog tests share: a timer file to work on, reading and
// changing it apart from the windows, and recording what the windows ask of others.

#include "platform/help.h"
#include "resources/strings.h"
#include "store/engine/dao.h"
#include "store/state.h"
#include "test_support.h"
#include "ui/windows.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace customers_test {

inline QString res(int number) {
    return LoadResString(number);
}

// In the sample: an imported customer with jobs, one of its jobs, and the customer made in the
// timer that nothing uses.
constexpr int kAbernathy = 40;
constexpr int kKitchenRemodel = 42;
constexpr int kBenton = 43;
constexpr int kPhase1 = 45;
constexpr int kFenwick = 51;
constexpr int kEmployeeChen = 11;

// The four tables a customer lives in.
inline const QStringList& customerTables() {
    static const QStringList tables{QStringLiteral("Names"), QStringLiteral("Customer Info"),
                                    QStringLiteral("Job Info"), QStringLiteral("Contact Info")};
    return tables;
}

class RecordingHelp : public platform::HelpService {
public:
    void showContents() override {}
    void showIndex() override {}
    void showSearch() override {}
    void showContext(int context) override { contexts.push_back(context); }
    std::vector<int> contexts;
};

// The other windows as the customer windows see them: a log that counts its requeries.
class RecordingWindows : public Windows, public ActivityLogView {
public:
    ActivityLogView* activityLog() override { return this; }
    void reloadEditorLists() override {}
    void refillEditorList(int list) override { refills.push_back(list); }
    bool isVisible() const override { return true; }
    std::optional<int> stepRow(int) override { return std::nullopt; }
    void showActivity(int) override {}
    void requeryActivities() override { ++logRequeries; }

    std::vector<int> refills;
    int logRequeries = 0;
};

class CustomersTest : public testing_support::ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        platform::HelpService::install(&help);
        Windows::install(&windows);
    }
    void TearDown() override {
        Windows::install(nullptr);
        platform::HelpService::install(nullptr);
        ChronelTest::TearDown();
    }

    void openSample() { openAsTimerFile(copySample()); }

    int rowCount(const QString& table) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(table, dao::dbOpenSnapshot);
        const int count = rs.RecordCount();
        rs.Close();
        return count;
    }
    std::vector<int> customerRowCounts() {
        std::vector<int> counts;
        for (const QString& table : customerTables())
            counts.push_back(rowCount(table));
        return counts;
    }

    // The row of a table whose key field holds key, as a list of its values; empty when none.
    QVariantList row(const QString& table, const QString& keyField, const QVariant& key) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(table, dao::dbOpenSnapshot);
        QVariantList values;
        for (; !rs.eof(); rs.MoveNext()) {
            if (rs.value(keyField) != key)
                continue;
            for (int i = 0; i < rs.fieldCount(); ++i)
                values << rs.Fields(i).Value();
            break;
        }
        rs.Close();
        return values;
    }
    QVariant value(const QString& table, const QString& keyField, const QVariant& key, const QString& field) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(table, dao::dbOpenSnapshot);
        QVariant found;
        for (; !rs.eof(); rs.MoveNext())
            if (rs.value(keyField) == key) {
                found = rs.value(field);
                break;
            }
        rs.Close();
        return found;
    }
    // The rows of a customer or job in the four tables (the "Job Info" row through its customer row).
    std::vector<QVariantList> customerRows(int nameId) {
        const QVariant custId =
            value(QStringLiteral("Customer Info"), QStringLiteral("Name ID"), nameId, QStringLiteral("ID"));
        return {row(QStringLiteral("Names"), QStringLiteral("ID"), nameId),
                row(QStringLiteral("Customer Info"), QStringLiteral("Name ID"), nameId),
                custId.isNull() ? QVariantList()
                                : row(QStringLiteral("Job Info"), QStringLiteral("Cust ID"), custId),
                row(QStringLiteral("Contact Info"), QStringLiteral("Ref ID"), nameId)};
    }
    int nameId(const QString& nameStr) {
        const QVariant id =
            value(QStringLiteral("Names"), QStringLiteral("NameStr"), nameStr, QStringLiteral("ID"));
        return id.isNull() ? -1 : id.toInt();
    }

    void setField(const QString& table, const QString& keyField, const QVariant& key, const QString& field,
                  const QVariant& newValue) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(table, dao::dbOpenDynaset);
        for (; !rs.eof(); rs.MoveNext())
            if (rs.value(keyField) == key) {
                rs.Edit();
                rs.setValue(field, newValue);
                rs.Update();
                break;
            }
        rs.Close();
    }
    void executeDelete(const QString& query, int id) {
        dao::QueryDef q = App().TimerDB.QueryDefs(query);
        q.setParameter(QStringLiteral("NameID"), id);
        q.Execute();
        q.Close();
    }
    // An activity of Maria Alvarez for the customer or job.
    void addActivityFor(int custJobId) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
        rs.AddNew();
        rs.setValue(QStringLiteral("Name ID"), 10);
        rs.setValue(QStringLiteral("CustJob ID"), custJobId);
        rs.setValue(QStringLiteral("Service ID"), 11);
        rs.setValue(QStringLiteral("Class ID"), 14);
        rs.setValue(QStringLiteral("Payroll Item ID"), 2);
        rs.setValue(QStringLiteral("UserDate"), 46000.0);
        rs.setValue(QStringLiteral("CreateTime"), 46000.5);
        rs.setValue(QStringLiteral("Duration"), 0.25);
        rs.setValue(QStringLiteral("Billable Status"), -1);
        rs.setValue(QStringLiteral("Note"), QStringLiteral(""));
        rs.setValue(QStringLiteral("Exported"), 0);
        rs.Update();
        rs.Close();
    }

    RecordingHelp help;
    RecordingWindows windows;
};

} // namespace customers_test
