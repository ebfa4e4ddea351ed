/*
 * Reads and writes the windows' show switches in one preferences section, keyed by window object
 * name, comparing each stored value with the yes() and no() resource strings.
 */
#include "ui/onetime.h"

#include "resources/strings.h"
#include "store/access.h"

#include <QWidget>

namespace {

const QString section = QStringLiteral("Prefs - One Time Messages");

QString yes() {
    return LoadResString(2018);
}
QString no() {
    return LoadResString(2017);
}

} // namespace

bool COneTime::IsEnabled(const QWidget* MyForm) {
    return IsEnabled(MyForm->objectName());
}

bool COneTime::IsEnabled(const QString& formName) {
    // An unset field defaults to yes(), so a window never switched off is shown.
    return CPrefs::GetStrSetting(section, formName, yes()) == yes();
}

void COneTime::SetStatus(const QWidget* MyForm, int State) {
    SetStatus(MyForm->objectName(), State);
}

void COneTime::SetStatus(const QString& formName, int State) {
    CPrefs::SaveStrSetting(section, formName, State == 1 ? no() : yes());
}
