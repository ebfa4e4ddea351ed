#pragma once

// The rules an activity meets before it is written, free of any window: the activity editor
// applies them to what its fields hold, and chronel-cli add to what the command line gives.
// Dates and durations are read as the date and duration fields read them (datetext.h,
// durationtext.h); names must be entries of the editor's four lists; a billable activity needs a
// customer:job and a service item.

#include <QString>
#include <QStringList>

#include <optional>

namespace activityrules {

// The editor's four lists, in the order of their index.
enum List { NameList = 0, CustJobList, ItemList, ClassList, ListCount };

// Where a list's entries come from: the stored query, its full-name and ID fields, and the field
// of "Activities" that holds the chosen ID.
struct ListSource {
    const char* query;
    const char* nameField;
    const char* idField;
    const char* activityField;
};
const ListSource& listSource(int list);

// The most a note holds, each line end counted as the two characters it takes in the file.
constexpr int kMaxNoteLength = 1000;

// Notes are shown with lines ended by "\n" and kept in the file with "\r\n".
QString noteForFile(const QString& shown);
qsizetype storedNoteLength(const QString& shown);

// The string number of the message that refuses the list choices, 0 when they are accepted: a
// name is required (6035); a billable activity requires a customer:job (6037) and a service item
// (6038). An empty text or "<None>" is no choice.
int choiceRefusal(const QString& name, bool billable, const QString& custJob, const QString& item);

// The "ID" of the "<None>" entry of a list's table ("Names" for the name and customer:job lists,
// "Items", "Classes"); nothing when the table holds none. Reads the open timer file.
std::optional<qint32> noneEntryId(int list);

// The entries of a list of the open timer file in list order, by full name.
QStringList entryNames(int list);

// What add needs to know of an activity, as it would be typed into the editor's fields.
struct ActivityInput {
    QString date;     // the date box's text
    QString duration; // the duration box's text
    QString name;     // full names; empty for none (the name then comes from the default name)
    QString custJob;
    QString item;
    QString klass;
    std::optional<bool> billable; // nothing: the file's default-billable setting
    QString note;
};

struct AddResult {
    qint32 id = -1;  // the new activity's "ID", -1 when refused
    QString refusal; // why it was refused, in the editor's words where it has them
};

// Writes a finished activity into the open timer file when every rule accepts it; a refused
// activity writes nothing.
AddResult addActivity(const ActivityInput& input);

} // namespace activityrules
