// Preferences, Import and export: the way back to the import's preview after its check box turned
// it off, and the hours from which the check before an export lists an activity.

#include "timing_fixture.h"

#include "interchange/exportcheck.h"
#include "interchange/importpreview.h"

#include <QDoubleSpinBox>

using namespace testing_support;
using namespace timing_fixture;

namespace {

class ImportExportPrefsWindow : public TimingTest {
protected:
    void SetUp() override {
        TimingTest::SetUp();
        build(kDay);
        start();
    }
    // Opens the dialog from the menu and lets act work in it.
    void open(const std::function<void(QWidget*)>& act) {
        bool seen = false;
        onNextModal([&](QWidget* dialog) {
            seen = true;
            EXPECT_EQ(dialog->objectName(), QStringLiteral("ImportExportPrefs"));
            act(dialog);
        });
        window->findChild<QAction*>(QStringLiteral("PrefsImportExport"))->trigger();
        EXPECT_TRUE(seen);
    }
};

TEST_F(ImportExportPrefsWindow, TurnsThePreviewBackOnAndSetsTheHours) {
    interchange::setImportPreviewWanted(false);
    open([](QWidget* dialog) {
        auto* check = dialog->findChild<QCheckBox*>(QStringLiteral("Check1"));
        auto* hours = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("Hours"));
        EXPECT_FALSE(check->isChecked());
        EXPECT_DOUBLE_EQ(hours->value(), 10) << "10 hours unless set";
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
        hours->setFocus();
        hours->selectAll();
        QTest::keyClicks(hours, QStringLiteral("8.5"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
    });
    EXPECT_TRUE(interchange::importPreviewWanted());
    EXPECT_DOUBLE_EQ(interchange::exportCheckLongHours(), 8.5);

    // The next time it shows what is set; Cancel keeps it.
    open([](QWidget* dialog) {
        auto* check = dialog->findChild<QCheckBox*>(QStringLiteral("Check1"));
        auto* hours = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("Hours"));
        EXPECT_TRUE(check->isChecked());
        EXPECT_DOUBLE_EQ(hours->value(), 8.5);
        check->setChecked(false);
        hours->setValue(4);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(1)")), Qt::LeftButton);
    });
    EXPECT_TRUE(interchange::importPreviewWanted());
    EXPECT_DOUBLE_EQ(interchange::exportCheckLongHours(), 8.5);

    // Off again from here, as from the preview's own check box.
    open([](QWidget* dialog) {
        dialog->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(false);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    EXPECT_FALSE(interchange::importPreviewWanted());
}

TEST_F(ImportExportPrefsWindow, AFixedDialogWithEverythingInside) {
    open([](QWidget* dialog) {
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "a fixed size";
        for (QWidget* child : dialog->findChildren<QWidget*>()) {
            if (child->isWindow() || child->isHidden() || child->parentWidget() != dialog)
                continue;
            EXPECT_TRUE(dialog->rect().contains(child->geometry())) << child->objectName().toStdString();
            EXPECT_GE(child->width(), child->minimumSizeHint().width()) << child->objectName().toStdString();
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
}

} // namespace
