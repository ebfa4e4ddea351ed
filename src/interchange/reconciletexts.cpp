/*
 * Builds the titles, explanations and list labels of Merge and ReplacementName from resource
 * strings, and gives the candidate text for each replacement type.
 */
#include "interchange/listimport.h"

#include "resources/strings.h"

// The texts of the two reconciliation windows, which the import and the windows share.

namespace interchange {

namespace {

QString res(int number) {
    return LoadResString(number);
}

} // namespace

// Drops the list name's last character, so "Service Items" gives "Service Item". One resource text
// is then swapped for another.
QString listItemType(const QString& listName) {
    QString type = listName.left(listName.size() - 1);
    if (type == res(15014))
        type = res(1061);
    return type;
}

QString mergeTitle(const QString& itemType) {
    return res(15015) + itemType;
}

QString mergeExplanation(const QString& itemType, const QString& itemName) {
    return itemType + QStringLiteral(" '") + itemName +
           QStringLiteral(
               "' is not present in Vantoro. Or, its type has been changed to something else. You may "
               "choose another ") +
           itemType + QStringLiteral(" to replace this item, or click 'Keep' to retain it.");
}

QString mergeListLabel(const QString& itemType) {
    return QStringLiteral("Replace ") + itemType + res(15016);
}

// Only types 100 and 101 have texts. Any other type gets an empty string, which LoadRecords treats
// as a failure.
QString replacementTitle(int replaceType) {
    if (replaceType == 100)
        return res(10502);
    if (replaceType == 101)
        return res(10507);
    return QString();
}

QString replacementExplanation(int replaceType, const QString& name) {
    if (replaceType == 100)
        return res(10503) + name + res(10504) + res(10505) + name + res(10506);
    if (replaceType == 101)
        return res(10508) + name + res(10509) + res(10510) + name + res(10511);
    return QString();
}

// Empty for any type but 100 and 101, like the title and the explanation.
QString replacementCandidates(int replaceType) {
    if (replaceType == 100)
        return QStringLiteral("Employees Vendors And Other Names");
    if (replaceType == 101)
        return QStringLiteral("Cust:Jobs Name & ID No None");
    return QString();
}

} // namespace interchange
