#pragma once

// The running program's clock on the session bus: the service org.chronel.Chronel (the desktop
// ID) with the object /org/chronel/Chronel and the interface org.chronel.Chronel. Status bars and
// chronel-cli read the timed activity and drive the clock through it; a second start of the
// program asks the first to show its window through it. The bus object only forwards: the program
// answers through ClockControl, with the same rules as the main window's button.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

namespace desktop {

inline constexpr char kService[] = "org.chronel.Chronel";
inline constexpr char kPath[] = "/org/chronel/Chronel";
inline constexpr char kInterface[] = "org.chronel.Chronel";

// The D-Bus errors of a refused call.
inline constexpr char kErrorNoFile[] = "org.chronel.Chronel.Error.NoFile";
inline constexpr char kErrorNoActivity[] = "org.chronel.Chronel.Error.NoActivity";
inline constexpr char kErrorRunning[] = "org.chronel.Chronel.Error.Running";
inline constexpr char kErrorNotRunning[] = "org.chronel.Chronel.Error.NotRunning";
inline constexpr char kErrorNoSuchActivity[] = "org.chronel.Chronel.Error.NoSuchActivity";
inline constexpr char kErrorBusy[] = "org.chronel.Chronel.Error.Busy";

// What the clock shows now.
struct ClockSnapshot {
    bool fileOpen = false;
    QString filePath;    // empty when no file is open
    int activityId = -1; // the current activity of today's list, -1 when none
    QString customerJob;
    QString serviceItem;
    QString note;
    bool running = false;
    // The current activity's duration: the running time while the clock runs, else the stored one.
    qint64 elapsedSeconds = 0;

    bool sameState(const ClockSnapshot& other) const {
        return fileOpen == other.fileOpen && filePath == other.filePath && activityId == other.activityId &&
               customerJob == other.customerJob && serviceItem == other.serviceItem && note == other.note &&
               running == other.running;
    }
};

// Why a command was not carried out.
enum class Refusal {
    None,
    NoFile,         // no timer file is open
    NoActivity,     // no activity of today is the current one (a heading, a prompt, an empty list)
    Running,        // start while the clock runs
    NotRunning,     // stop while it does not
    NoSuchActivity, // SelectActivity of an ID that is not one of today's activities
    Busy,           // a dialog or a long run holds the program (the button cannot be reached either)
};

// The D-Bus error name and message of a refusal.
QString errorName(Refusal refusal);
QString errorMessage(Refusal refusal, int activityId = -1);

// What the program offers the bus: its clock's state and the commands of the main window.
class ClockControl {
public:
    virtual ~ClockControl() = default;
    virtual ClockSnapshot snapshot() const = 0;
    // The Start/Stop button's command, refused where the button would do nothing.
    virtual Refusal start() = 0;
    virtual Refusal stop() = 0;
    // Selects one of today's activities as a click on its list entry would (a running clock
    // stops for the old one and goes on for the new one).
    virtual Refusal selectActivity(int activityId) = 0;
    // Shows, raises and activates the main window.
    virtual void showWindow() = 0;
    // A timer file named on a second start's command line: opened as a start-up with that command
    // line would open it (the template is never opened so). Refused only while the program is busy.
    virtual Refusal openFile(const QString& path) = 0;
};

// The object on the bus. Its public slots are the interface's methods, its properties the
// interface's properties.
class ClockBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.chronel.Chronel")
    Q_PROPERTY(bool FileOpen READ fileOpen)
    Q_PROPERTY(QString FilePath READ filePath)
    Q_PROPERTY(int ActivityId READ activityId)
    Q_PROPERTY(QString CustomerJob READ customerJob)
    Q_PROPERTY(QString ServiceItem READ serviceItem)
    Q_PROPERTY(QString Note READ note)
    Q_PROPERTY(bool Running READ running)
    Q_PROPERTY(qlonglong ElapsedSeconds READ elapsedSeconds)

public:
    explicit ClockBus(ClockControl& control, QObject* parent = nullptr);
    ~ClockBus() override;

    // Claims the service name and registers the object on connection; false when another copy
    // holds the name or the bus refuses (the reason in error).
    bool registerOn(const QDBusConnection& connection, QString* error = nullptr);
    void unregister();

    // The program calls this when the clock, the current activity or the open file may have
    // changed: when the state differs from the last one told, StateChanged and the standard
    // PropertiesChanged go out.
    void notifyChanged();

    bool fileOpen() const { return control_.snapshot().fileOpen; }
    QString filePath() const { return control_.snapshot().filePath; }
    int activityId() const { return control_.snapshot().activityId; }
    QString customerJob() const { return control_.snapshot().customerJob; }
    QString serviceItem() const { return control_.snapshot().serviceItem; }
    QString note() const { return control_.snapshot().note; }
    bool running() const { return control_.snapshot().running; }
    qlonglong elapsedSeconds() const { return control_.snapshot().elapsedSeconds; }

public slots:
    void Start();
    void Stop();
    // Stop when the clock runs, else start: the button's click.
    void Toggle();
    void SelectActivity(int activityId);
    void ShowWindow();
    void OpenFile(const QString& path);

signals:
    void StateChanged(bool running, int activityId);

private:
    // Answers a refused call with its D-Bus error (when called over the bus).
    void refuse(Refusal refusal, int activityId = -1);

    ClockControl& control_;
    ClockSnapshot told_;
    QDBusConnection connection_;
    bool registered_ = false;
};

// The second start of the program: asks the copy that owns the service to open path (when one is
// given) and to show its window. False when no copy answers; a refused open is told in refusal.
bool activateRunningCopy(const QString& path, QString* refusal);

} // namespace desktop
