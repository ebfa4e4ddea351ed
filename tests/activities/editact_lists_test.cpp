// The activity editor's four list boxes on lists of awkward entries: every row's text, in the
// order the list's stored query gives, and the entry each row stands for.

#include "activities/activityrules.h"
#include "activities/editact.h"
#include "store/engine/dao.h"
#include "store/shared.h"
#include "store/state.h"
#include "test_support.h"

#include <QComboBox>
#include <QLineEdit>

#include <memory>
#include <vector>

namespace {

using testing_support::ChronelTest;

class StoppedClock : public TimingSource {
public:
    int timedActivityId() const override { return -1; }
    bool timerIsRunning() const override { return false; }
    double elapsedTime() const override { return 0.0; }
};

// Names that sort, compare or copy awkwardly: outside ASCII and the BMP, a NUL-free long one, case
// and accent ties, quotes, colons, an empty and a missing shown text.
const QStringList kAwkward = {
    QStringLiteral("\u00C6r\u00F8 Caf\u00E9"),
    QStringLiteral("zeta"),
    QStringLiteral("Zeta"),
    QStringLiteral("Z\u00E9ta"),
    QStringLiteral("Acme:Job 1"),
    QStringLiteral("Acme"),
    QStringLiteral("Smile \U0001F600"),
    QStringLiteral("O'Brien \"Q\""),
    QStringLiteral("\u6771\u4EAC Trading"),
    QString(255, QLatin1Char('W')),
    QStringLiteral("Empty shown"),
    QStringLiteral("Missing shown"),
};

// The shown text stored for a name: the name itself, except for the two whose shown text is empty
// or missing.
QVariant shownFor(const QString& name) {
    if (name == QLatin1String("Empty shown"))
        return QString(QLatin1String(""));
    if (name == QLatin1String("Missing shown"))
        return QVariant();
    return name;
}

class EditActListsTest : public ChronelTest {
protected:
    void TearDown() override {
        editor.reset();
        ChronelTest::TearDown();
    }

    // The sample with the awkward entries added to each of the four lists (customers and names of
    // every kind, items at the top and under a parent, classes).
    QString fileWithAwkwardEntries() {
        const QString path = copySample();
        auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
        auto name = db.prepare(QStringLiteral(
            "INSERT INTO \"Names\" (\"NameStr\", \"UnQualName\", \"Type\") VALUES (?1, ?2, ?3)"));
        auto item = db.prepare(
            QStringLiteral("INSERT INTO \"Items\" (\"Name\", \"UnQualName\", \"Type\") VALUES (?1, ?2, 0)"));
        auto info = db.prepare(QStringLiteral("INSERT INTO \"Service Item Info\" (\"Item ID\", \"Parent\", "
                                              "\"Indent Level\") VALUES (?1, ?2, ?3)"));
        auto cls = db.prepare(QStringLiteral("INSERT INTO \"Classes\" (\"Name\", \"UnQualName\", \"Parent\", "
                                             "\"Indent Level\") VALUES (?1, ?2, -1, 0)"));
        qint64 parent = -1;
        for (const QString& text : kAwkward) {
            for (int type = 0; type < 4; ++type) {
                name.bindText(1, text);
                name.bind(2, shownFor(text));
                name.bindInt(3, type);
                name.exec();
            }
            item.bindText(1, text);
            item.bind(2, shownFor(text));
            item.exec();
            const qint64 id = item.lastInsertId();
            info.bindInt(1, id);
            info.bindInt(2, parent);
            info.bindInt(3, parent == -1 ? 0 : 1);
            info.exec();
            parent = parent == -1 ? id : -1; // every other item under the one before
            cls.bindText(1, text);
            cls.bind(2, shownFor(text));
            cls.exec();
        }
        db.Close();
        return path;
    }

    std::unique_ptr<EditActModal> editor;
    StoppedClock timing;
};

TEST_F(EditActListsTest, EveryListShowsItsQueryRowsInOrderAndEachRowIsItsEntry) {
    openAsTimerFile(fileWithAwkwardEntries());
    editor = std::make_unique<EditActModal>(timing);
    // filled twice: as the file opens (the sets just opened) and again (read again first)
    for (int fill = 0; fill < 2; ++fill) {
        SCOPED_TRACE(fill);
        editor->LoadEditActModalCombos();
        for (int list = 0; list < 4; ++list) {
            SCOPED_TRACE(list);
            const auto& source = activityrules::listSource(list);
            // what the stored query gives, read straight from the file
            dao::ForwardReader rows = App().TimerDB.OpenForwardOnly(QString::fromLatin1(source.query));
            const int shown = rows.column(QStringLiteral("UnQualName"));
            const int full = rows.column(QString::fromLatin1(source.nameField));
            QStringList shownTexts, fullNames;
            while (rows.next()) {
                shownTexts << rows.toString(shown);
                fullNames << rows.toString(full);
            }
            ASSERT_GT(shownTexts.size(), kAwkward.size());
            auto* combo = editor->findChild<QComboBox*>(QStringLiteral("Combo%1").arg(list));
            auto* edit = editor->findChild<QLineEdit*>(QStringLiteral("ComboEdit%1").arg(list));
            ASSERT_TRUE(combo && edit);
            ASSERT_EQ(combo->count(), shownTexts.size());
            for (int row = 0; row < combo->count(); ++row) {
                EXPECT_EQ(combo->itemText(row), shownTexts[row]) << row;
                combo->setCurrentIndex(row);
                EXPECT_EQ(edit->text(), fullNames[row]) << "the row's entry, row " << row;
            }
        }
    }
}

} // namespace
