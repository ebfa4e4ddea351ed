// The activity editor's four list boxes on lists of awkward entries: every row's text, in the
// order the list's stored query gives, and the entry each row stands for; the entries an activity
// refers to selected from the editor's first showing on, in boxes placed as on every showing.

#include "activities/activityrules.h"
#include "activities/editact.h"
#include "store/engine/dao.h"
#include "store/shared.h"
#include "store/state.h"
#include "test_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include <memory>
#include <optional>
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

// Where every named control of the editor lies and the sizes it asks for.
struct Placement {
    QRect geometry;
    QSize sizeHint;
    QSize minimumSizeHint;
    bool operator==(const Placement&) const = default;
};

QMap<QString, Placement> placements(const QWidget& window) {
    QMap<QString, Placement> found;
    found.insert(window.objectName(), {window.geometry(), window.sizeHint(), window.minimumSizeHint()});
    for (const QWidget* child : window.findChildren<QWidget*>())
        if (!child->objectName().isEmpty() && !child->isWindow())
            found.insert(child->objectName(),
                         {child->geometry(), child->sizeHint(), child->minimumSizeHint()});
    return found;
}

// An editor shows the entries of the activity it edits in each list from its first showing on
// (the showing that first looks entries up by ID in lists just filled), at the first row, in the
// middle and at the last, with every control where a later showing places it.
TEST_F(EditActListsTest, TheFirstShowingSelectsTheActivitysEntriesWithTheControlsInPlace) {
    openAsTimerFile(fileWithAwkwardEntries());
    struct List {
        QList<qint32> ids;
        QStringList fullNames;
    };
    std::vector<List> lists(4);
    for (int list = 0; list < 4; ++list) {
        const auto& source = activityrules::listSource(list);
        dao::ForwardReader rows = App().TimerDB.OpenForwardOnly(QString::fromLatin1(source.query));
        const int id = rows.column(QString::fromLatin1(source.idField));
        const int full = rows.column(QString::fromLatin1(source.nameField));
        while (rows.next()) {
            lists[static_cast<size_t>(list)].ids << static_cast<qint32>(rows.toInt(id));
            lists[static_cast<size_t>(list)].fullNames << rows.toString(full);
        }
        ASSERT_GT(lists[static_cast<size_t>(list)].ids.size(), kAwkward.size());
    }
    // one activity per place in the lists: the first row, one in the middle, the last
    const auto rowAt = [&](size_t list, int place) {
        const auto count = static_cast<int>(lists[list].ids.size());
        return place == 0 ? 0 : place == 1 ? count / 2 : count - 1;
    };
    std::vector<int> activities;
    for (int place = 0; place < 3; ++place) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
        rs.AddNew();
        for (size_t list = 0; list < 4; ++list)
            rs.setValue(QString::fromLatin1(activityrules::listSource(static_cast<int>(list)).activityField),
                        lists[list].ids[rowAt(list, place)]);
        rs.setValue(QStringLiteral("UserDate"), 46000.0);
        rs.setValue(QStringLiteral("CreateTime"), 46000.0);
        rs.setValue(QStringLiteral("Duration"), 0.25);
        rs.setValue(QStringLiteral("Billable Status"), 0);
        rs.setValue(QStringLiteral("Exported"), 0);
        rs.Update();
        rs.setBookmark(rs.LastModified());
        activities.push_back(rs.value(QStringLiteral("ID")).toInt());
        rs.Close();
    }

    std::optional<QMap<QString, Placement>> shownBefore;
    for (int place = 0; place < 3; ++place) {
        SCOPED_TRACE(place);
        // a fresh editor, loaded as opening the file does, for each first showing; then a later one
        editor = std::make_unique<EditActModal>(timing);
        editor->LoadEditActModalCombos();
        for (int showing = 0; showing < 2; ++showing) {
            SCOPED_TRACE(showing);
            const int shownPlace = (place + showing) % 3;
            editor->ActivityID = activities[static_cast<size_t>(shownPlace)];
            editor->show();
            QCoreApplication::processEvents();
            for (size_t list = 0; list < 4; ++list) {
                SCOPED_TRACE(list);
                auto* combo = editor->findChild<QComboBox*>(QStringLiteral("Combo%1").arg(list));
                auto* edit = editor->findChild<QLineEdit*>(QStringLiteral("ComboEdit%1").arg(list));
                ASSERT_TRUE(combo && edit);
                const int row = rowAt(list, shownPlace);
                EXPECT_EQ(combo->count(), lists[list].ids.size());
                EXPECT_EQ(combo->currentIndex(), row);
                EXPECT_EQ(edit->text(), lists[list].fullNames[row]);
                // the box and its overlay where the window places them
                EXPECT_EQ(combo->parentWidget()->geometry(),
                          QRect(112, 44 + 32 * static_cast<int>(list), 344, 26));
                EXPECT_EQ(combo->geometry(), QRect(0, 1, 344, 24))
                    << "its own height, in the middle of the box";
                // the overlay over the box's text, clear of its arrow
                QStyleOptionComboBox option;
                option.initFrom(combo);
                option.subControls = QStyle::SC_All;
                const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                   QStyle::SC_ComboBoxArrow, combo);
                EXPECT_TRUE(combo->rect().contains(edit->geometry())) << edit->geometry().x();
                EXPECT_FALSE(edit->geometry().intersects(arrow));
                EXPECT_GE(edit->width(), 300);
            }
            EXPECT_EQ(editor->size(), QSize(470, 372));
            const QMap<QString, Placement> shown = placements(*editor);
            if (shownBefore) {
                for (auto it = shown.begin(); it != shown.end(); ++it) {
                    EXPECT_TRUE(shownBefore->contains(it.key())) << it.key().toStdString();
                    EXPECT_TRUE(shownBefore->value(it.key()) == it.value()) << it.key().toStdString();
                }
                EXPECT_EQ(shown.size(), shownBefore->size());
            }
            shownBefore = shown;
            editor->hide();
        }
    }
}

// The editor is loaded hidden as a file opens: its four boxes build no drop-down list then, nor
// when it is shown; a list is built when it first drops down, as a plain list, and moves nothing.
TEST_F(EditActListsTest, EachDropDownListIsBuiltOnlyWhenItFirstDropsDown) {
    openAsTimerFile(fileWithAwkwardEntries());
    editor = std::make_unique<EditActModal>(timing);
    editor->LoadEditActModalCombos();
    const auto listsBuilt = [&] {
        QStringList built;
        for (int list = 0; list < 4; ++list)
            if (editor->findChild<QComboBox*>(QStringLiteral("Combo%1").arg(list))
                    ->findChild<QAbstractItemView*>())
                built << QStringLiteral("Combo%1").arg(list);
        return built;
    };
    EXPECT_EQ(listsBuilt(), QStringList());
    editor->ActivityID = -1;
    editor->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(listsBuilt(), QStringList());
    const QMap<QString, Placement> before = placements(*editor);

    auto* combo = editor->findChild<QComboBox*>(QStringLiteral("Combo2"));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.subControls = QStyle::SC_All;
    const QRect arrow =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    QTest::mouseClick(combo, Qt::LeftButton, {}, arrow.center());
    ASSERT_TRUE(combo->view()->isVisible());
    EXPECT_EQ(listsBuilt(), QStringList{QStringLiteral("Combo2")});
    auto* view = qobject_cast<QListView*>(combo->view());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->uniformItemSizes());
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_TRUE(placements(*editor) == before);
    editor->hide();
}

} // namespace
