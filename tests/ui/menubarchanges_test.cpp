// Menus of a menu bar switched on and off together, the bar laid out once for them all.

#include "test_support.h"
#include "ui/menubarchanges.h"

#include <QActionEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <vector>

using namespace testing_support;

namespace {

// Counts the notices of changed actions that reach the bar.
class ChangeCounter : public QObject {
public:
    int changes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        changes += event->type() == QEvent::ActionChanged;
        return false;
    }
};

// A shown window with four menus, as the main window has them.
struct MenuWindow {
    MenuWindow() {
        window.resize(420, 120);
        for (const char* title : {"&File", "&Time", "&View", "&Help"})
            menus.push_back(window.menuBar()->addMenu(QString::fromLatin1(title)));
        menus[0]->addAction(QStringLiteral("&Open"));
        window.show();
    }
    QMenuBar* bar() { return window.menuBar(); }

    QMainWindow window;
    std::vector<QMenu*> menus;
};

struct ChangeCase {
    const char* name;
    std::vector<std::pair<int, bool>> changes; // menu, switched on
    bool anyChanged;                           // a title was switched at all
};

class MenuBarChangesTest : public ChronelTest, public ::testing::WithParamInterface<ChangeCase> {};

// The bar laid out once after the changes is the bar laid out after each: the same titles on and
// off, in the same places, drawn the same; it heard of the changes once.
TEST_P(MenuBarChangesTest, LaysTheBarOutOnceAsEachChangeWould) {
    const ChangeCase& c = GetParam();
    MenuWindow held;
    MenuWindow each;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&held.window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&each.window));
    ChangeCounter counter;
    held.bar()->installEventFilter(&counter);
    {
        const MenuBarChanges changes(held.bar());
        for (const auto& [menu, on] : c.changes)
            held.menus[static_cast<size_t>(menu)]->menuAction()->setEnabled(on);
        EXPECT_EQ(counter.changes, 0) << "held back while the changes are made";
    }
    for (const auto& [menu, on] : c.changes)
        each.menus[static_cast<size_t>(menu)]->menuAction()->setEnabled(on);

    EXPECT_EQ(counter.changes, c.anyChanged ? 1 : 0);
    for (size_t i = 0; i < held.menus.size(); ++i) {
        SCOPED_TRACE(i);
        QAction* heldTitle = held.menus[i]->menuAction();
        QAction* eachTitle = each.menus[i]->menuAction();
        EXPECT_EQ(heldTitle->isEnabled(), eachTitle->isEnabled());
        EXPECT_EQ(held.bar()->actionGeometry(heldTitle), each.bar()->actionGeometry(eachTitle));
    }
    EXPECT_EQ(held.bar()->sizeHint(), each.bar()->sizeHint());
    EXPECT_EQ(held.bar()->grab().toImage(), each.bar()->grab().toImage());

    // Once the changes are over the bar hears of each change as it comes.
    const int before = counter.changes;
    held.menus[1]->menuAction()->setEnabled(!held.menus[1]->menuAction()->isEnabled());
    EXPECT_EQ(counter.changes, before + 1);
    held.bar()->removeEventFilter(&counter);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MenuBarChangesTest,
    ::testing::Values(ChangeCase{"Nothing", {}, false}, ChangeCase{"OneTitleOff", {{2, false}}, true},
                      ChangeCase{"AllFourOff", {{0, false}, {1, false}, {2, false}, {3, false}}, true},
                      ChangeCase{"OffAndOnAgain", {{0, false}, {3, false}, {0, true}}, true},
                      ChangeCase{"AlreadyOn", {{1, true}}, false}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

} // namespace
