#include "app/appwindows.h"

#include "app/currentjob.h"
#include "customers/custlist.h"
#include "customers/editcustjob.h"

// A new file has no editor until its first import: the import loads it.
void AppWindows::reloadEditorLists() {
    window_.loadEditorLists();
}

void AppWindows::refillEditorList(int list) {
    if (EditActModal* editor = window_.editor())
        editor->RefillCombo(list);
}

bool AppWindows::showContactInfo(int custJobId) {
    EditCustJob dialog(&window_);
    dialog.CustJobID = custJobId;
    dialog.exec();
    return dialog.ReturnVal;
}

void CurrentJob::custJobListCommand() {
    bool changed = false;
    {
        CustList list(this);
        list.exec();
        changed = list.ReturnVal;
    }
    // The list's names changed: today's entries show them.
    if (changed)
        Repopulate(ActivityID);
}
