#pragma once

// The contact information of one customer or job: reading it into the dialog's boxes, the checks
// before saving, and saving it, for a name from the accounting program (read-only), a customer
// made in the timer, or a new customer. Qt Core only: the dialog and tests drive it.

#include <QChar>
#include <QString>

#include <array>
#include <functional>

namespace customers {

constexpr int kContactBoxCount = 22;
constexpr int kJobNameBox = 11;
constexpr int kCustomerBox = 5;
// A customer's name (the top segment) is at most this long.
constexpr int kCustomerNameLength = 41;

// One text box of the dialog: its index in the box array, the caption of the label before it (0
// for the further lines of an address), and the table and field it shows. The name boxes
// (kJobNameBox, kCustomerBox) share "NameStr".
struct ContactBoxSpec {
    int box;
    int label;
    const char* table;
    const char* field;
};

// The boxes in the order the dialog shows them and the Tab key visits them.
extern const std::array<ContactBoxSpec, kContactBoxCount> kContactBoxes;

class ContactInfo {
public:
    enum Mode { ModeNotSet = -1, ModeReadOnly = 0, ModeEditable = 1, ModeNew = 2 };

    int CustJobID = -1; // "Names"."ID" of the shown name; after a new customer is saved, its ID

    // The boxes' texts by box index, and the most each box takes (the field's width).
    std::array<QString, kContactBoxCount> Text;
    std::array<int, kContactBoxCount> MaxLength{};

    int mode() const { return mode_; }
    bool isJob() const { return isJob_; }
    bool editable() const { return mode_ == ModeEditable || mode_ == ModeNew; }

    // Prepares a new customer. Nothing is stored until it is saved, so that a cancelled or failed
    // dialog leaves no nameless customer in the file.
    void AddNewCust();
    // Reads the name, its customer and contact rows into Text. False, after telling the user, when
    // one of them is missing.
    bool Populate();
    // Checks and saves the boxes. False, after telling the user why, when nothing was saved.
    bool SaveContactInfo();
    // Back to no mode, as when the dialog unloads.
    void reset();

    // A key typed into a box that the box refuses (in the editable modes): the double quote
    // everywhere, ":" in the customer box.
    bool refusesKey(int box, QChar key) const;
    // The text without what the box refuses, for pasted text.
    QString withoutRefused(int box, const QString& text) const;

    // Run after a save or a refused name: the activity editor's customer:job list is refilled.
    std::function<void()> RefillCustomerList;

private:
    bool save(const QString& fullName);
    bool nameInUse(const QString& fullName);
    void readSizes();

    int mode_ = ModeNotSet;
    bool isJob_ = false;
    QString firstName_; // the full name as first shown
};

} // namespace customers
