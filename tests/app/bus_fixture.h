#pragma once

// A running main window over a small timer file, with its clock on the test's private session bus:
// what another program (a status bar, chronel-cli) meets when Chronel runs.

#include "app/currentjob.h"
#include "desktop/clockbus.h"
#include "test_support.h"

#include <QComboBox>
#include <QProcessEnvironment>
#include <QPushButton>

#include <memory>
#include <vector>

namespace testing_support {

inline double hm(int hours, int minutes, int seconds = 0) {
    return (hours * 3600 + minutes * 60 + seconds) / 86400.0;
}

struct Outcome {
    int status = -1; // -1: crashed, or killed after the time allowed
    QString out;
    QString err;
};

// Runs a program of the build while this process goes on serving the bus, as the running program
// would.
Outcome runServing(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                   int timeoutMs = 60000);

class BusFixture : public ChronelTest {
public:
    struct Activity {
        const char* customerJob;
        const char* item;
        int daysAgo;
        double duration;
        const char* note;
    };

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the activities (the first is created first, so it is listed last of today's).
    void build(const std::vector<Activity>& acts);
    // Loads the main window on the file and puts its clock on the bus.
    void start();
    void tick(int seconds);
    double storedDuration(int id);

    QString path;
    std::vector<int> ids;
    std::unique_ptr<CurrentJob> window;
    std::unique_ptr<desktop::ClockBus> bus;
    QComboBox* combo = nullptr;
    QPushButton* startButton = nullptr;
};

} // namespace testing_support
