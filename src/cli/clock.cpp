// chronel-cli status, start, stop and toggle: the running program's clock, over the session bus.
// These never open the timer file: the program holds it, and it alone writes the clock's time.

#include "cli/cli.h"
#include "desktop/clockbus.h"

#include <QCommandLineParser>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include <cstdio>

namespace cli {

namespace {

// A blocking call waits up to 10 s for the program before the bus reports an error.
constexpr int kCallTimeoutMs = 10000;
// A connection of its own name lets Bus disconnect exactly this one and lets call() find it again
// by name.
const QString kConnection = QStringLiteral("chronel-cli");

// Registers the bus's types before the bus starts its thread. Statics end in the reverse order
// of their making: this way the registry of types outlives the bus's thread, which still reads
// messages (the bus's NameLost) while the program ends.
QDBusConnection connectFirstRegisteringTypes() {
    qRegisterMetaType<QDBusMessage>();
    qRegisterMetaType<QDBusError>();
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection);
}

// The command's own connection to the session bus, closed when the command is done.
class Bus {
public:
    // Each command makes a Bus before its first call and keeps it until it returns; call() only
    // looks the connection up by name, so without a live Bus it finds none connected.
    Bus() : connection_(connectFirstRegisteringTypes()) {}
    ~Bus() { QDBusConnection::disconnectFromBus(kConnection); }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;
    // Answers the connection itself, not a copy.
    QDBusConnection& connection() { return connection_; }

private:
    QDBusConnection connection_;
};

// The answer of the program to one call.
struct Answer {
    bool ok = false;
    QString error; // what to tell the user when not ok
    QDBusMessage reply;
};

// The call blocks the command until a reply, an error or the timeout. A ReplyMessage is success;
// ServiceUnknown or NameHasNoOwner means nobody owns the program's bus name; an error named under
// the program's interface is its own refusal and is passed on word for word; any other error, a
// timeout among them, is prefixed with "Chronel did not answer".
Answer call(const QString& interface, const QString& method, const QVariantList& arguments = {}) {
    Answer answer;
    QDBusConnection bus = QDBusConnection(kConnection);
    // A connection that could not be made is reported as Chronel not running, without trying the
    // call.
    if (!bus.isConnected()) {
        answer.error = QStringLiteral("Chronel is not running (there is no session bus)");
        return answer;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(desktop::kService), QString::fromLatin1(desktop::kPath), interface, method);
    message.setArguments(arguments);
    answer.reply = bus.call(message, QDBus::Block, kCallTimeoutMs);
    if (answer.reply.type() == QDBusMessage::ReplyMessage) {
        answer.ok = true;
        return answer;
    }
    const QString name = answer.reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        answer.error = QStringLiteral("Chronel is not running");
    else if (name.startsWith(QLatin1String(desktop::kInterface)))
        answer.error = answer.reply.errorMessage(); // refused by the program's rules
    else
        answer.error = QStringLiteral("Chronel did not answer: %1").arg(answer.reply.errorMessage());
    return answer;
}

Answer clockCall(const QString& method, const QVariantList& arguments = {}) {
    // Calls on the program's own interface, as opposed to the standard Properties interface that
    // readState uses.
    return call(QString::fromLatin1(desktop::kInterface), method, arguments);
}

// The clock's properties, or the reason they cannot be read.
Answer readState(QVariantMap* state) {
    // GetAll answers every property of the program's interface in one a{sv} argument, which
    // qdbus_cast unpacks into the map; a successful reply without arguments leaves state untouched
    // while the answer stays ok.
    Answer answer = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
                         {QString::fromLatin1(desktop::kInterface)});
    if (answer.ok && !answer.reply.arguments().isEmpty())
        *state = qdbus_cast<QVariantMap>(answer.reply.arguments().constFirst());
    return answer;
}

// hh:mm as the clock shows it: to the nearest minute.
QString clockText(qint64 seconds) {
    // Adding 30 seconds before dividing rounds to the nearest minute: 5429 s gives 5459 / 60 = 90
    // minutes, shown as "01:30", and 89 s gives "00:01". Hours are not capped, so 100 hours show
    // as "100:00".
    const qint64 minutes = (seconds + 30) / 60;
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString activityText(const QVariantMap& state) {
    // Gives "customer:job (item) hh:mm", the parentheses left out when the service item is empty.
    QString text = state.value(QStringLiteral("CustomerJob")).toString();
    const QString item = state.value(QStringLiteral("ServiceItem")).toString();
    if (!item.isEmpty())
        text += QStringLiteral(" (%1)").arg(item);
    return text + QLatin1Char(' ') + clockText(state.value(QStringLiteral("ElapsedSeconds")).toLongLong());
}

QString statusText(const QVariantMap& state) {
    // An open file is checked before Running, so with no file the line says so whatever Running
    // holds.
    if (!state.value(QStringLiteral("FileOpen")).toBool())
        return QStringLiteral("not timing (no timer file is open)");
    if (!state.value(QStringLiteral("Running")).toBool())
        return QStringLiteral("not timing");
    return QStringLiteral("timing ") + activityText(state);
}

// Writes one line of compact JSON. "running" and "file" are always there, "file" being null with
// no timer file open. The activity object with "elapsedSeconds" and "elapsed" is added only when a
// file is open and ActivityId is not negative; otherwise "activity" is null and the elapsed keys
// are absent. A missing ActivityId reads as 0 through toInt, so it counts as an activity.
QByteArray statusJson(const QVariantMap& state) {
    const bool fileOpen = state.value(QStringLiteral("FileOpen")).toBool();
    const qint64 seconds = state.value(QStringLiteral("ElapsedSeconds")).toLongLong();
    QJsonObject object{
        {QStringLiteral("running"), state.value(QStringLiteral("Running")).toBool()},
        {QStringLiteral("file"), fileOpen ? QJsonValue(state.value(QStringLiteral("FilePath")).toString())
                                          : QJsonValue(QJsonValue::Null)},
    };
    const int id = state.value(QStringLiteral("ActivityId")).toInt();
    if (fileOpen && id >= 0) {
        object.insert(
            QStringLiteral("activity"),
            QJsonObject{
                {QStringLiteral("id"), id},
                {QStringLiteral("customerJob"), state.value(QStringLiteral("CustomerJob")).toString()},
                {QStringLiteral("serviceItem"), state.value(QStringLiteral("ServiceItem")).toString()},
                {QStringLiteral("note"), state.value(QStringLiteral("Note")).toString()}});
        object.insert(QStringLiteral("elapsedSeconds"), seconds);
        object.insert(QStringLiteral("elapsed"), clockText(seconds));
    } else {
        object.insert(QStringLiteral("activity"), QJsonValue(QJsonValue::Null));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Parses the command line of a command with at most maxPositional arguments; answers -1 when the
// command goes on, else the exit status.
int parse(QCommandLineParser& parser, const QString& command, const QStringList& arguments,
          int maxPositional) {
    // The help option is added here, so every command answers --help the same way.
    parser.addHelpOption();
    // parse() takes the first entry as the program's name, so the command's name is put there
    // ahead of its own arguments; parse rather than process keeps a bad argument from ending the
    // program inside Qt.
    if (!parser.parse(QStringList{QStringLiteral("chronel-cli ") + command} + arguments)) {
        say(command + QStringLiteral(": ") + parser.errorText());
        return Usage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // Help goes to standard output and answers 0, so it can be piped or captured like any
        // output.
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        return Success;
    }
    if (parser.positionalArguments().size() > maxPositional) {
        say(command + QStringLiteral(": too many arguments (see --help)"));
        return Usage;
    }
    // Every exit status is 0 or more, so -1 alone means go on.
    return -1;
}

// Prints the clock's state after a command that changed it.
int reportState(const QString& command) {
    // The state is read afresh after the change, so the printed line is the program's own view; a
    // failed read after a successful change still answers 1.
    QVariantMap state;
    const Answer read = readState(&state);
    if (!read.ok) {
        say(command + QStringLiteral(": ") + read.error);
        return Failure;
    }
    std::printf("%s\n", statusText(state).toLocal8Bit().constData());
    return Success;
}

// Shared by stop and toggle: no arguments, one call on the program's interface, then the state
// that results.
int simpleCommand(const QString& command, const QString& method, const QString& description,
                  const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    if (const int status = parse(parser, command, arguments, 0); status >= 0)
        return status;
    // The connection stays open until the command returns, over both the call and the state read
    // in reportState.
    const Bus bus;
    const Answer answer = clockCall(method);
    if (!answer.ok) {
        say(command + QStringLiteral(": ") + answer.error);
        return Failure;
    }
    return reportState(command);
}

} // namespace

int runStatus(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows what the running Chronel times: the customer:job, the service item and the\n"
                       "time, or \"not timing\". Asks the program over the session bus; the timer file is\n"
                       "not opened."));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("text (the default) or json"),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    parser.addOption(format);
    if (const int status = parse(parser, QStringLiteral("status"), arguments, 0); status >= 0)
        return status;
    // The value is compared exactly, so "JSON" or an empty value is refused with the usage status
    // before the bus is used.
    const QString chosen = parser.value(format);
    if (chosen != QLatin1String("text") && chosen != QLatin1String("json")) {
        say(QStringLiteral("status: '%1' is not a format: text or json").arg(chosen));
        return Usage;
    }
    const Bus bus;
    QVariantMap state;
    const Answer read = readState(&state);
    if (!read.ok) {
        say(QStringLiteral("status: ") + read.error);
        return Failure;
    }
    // JSON is printed as it is; the text line is encoded for the locale.
    if (chosen == QLatin1String("json"))
        std::printf("%s\n", statusJson(state).constData());
    else
        std::printf("%s\n", statusText(state).toLocal8Bit().constData());
    return Success;
}

int runStart(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Starts the running Chronel's clock for the current activity, or first selects\n"
                       "today's activity ACTIVITY-ID as a click in the main window's list would (a\n"
                       "running clock then goes on for it)."));
    parser.addPositionalArgument(QStringLiteral("ACTIVITY-ID"), QStringLiteral("one of today's activities"),
                                 QStringLiteral("[ACTIVITY-ID]"));
    if (const int status = parse(parser, QStringLiteral("start"), arguments, 1); status >= 0)
        return status;
    const Bus bus;
    // With no ACTIVITY-ID the program's current activity is started as it is.
    if (!parser.positionalArguments().isEmpty()) {
        bool number = false;
        // toInt takes a decimal number, and negative numbers are also refused: "3x" or "-1" gives
        // the usage status, and nothing is sent to the program.
        const int id = parser.positionalArguments().constFirst().toInt(&number);
        if (!number || id < 0) {
            say(QStringLiteral("start: '%1' is not an activity ID")
                    .arg(parser.positionalArguments().constFirst()));
            return Usage;
        }
        const Answer selected = clockCall(QStringLiteral("SelectActivity"), {id});
        if (!selected.ok) {
            say(QStringLiteral("start: ") + selected.error);
            return Failure;
        }
        // After the selection a running clock already goes on for the chosen activity, so Start is
        // not called and the state is reported; when the state cannot be read or the clock is
        // stopped, Start follows.
        QVariantMap state;
        if (readState(&state).ok && state.value(QStringLiteral("Running")).toBool())
            return reportState(QStringLiteral("start"));
    }
    // The program's own rules decide whether the clock may start; a refusal comes back as its
    // message on standard error with status 1.
    const Answer started = clockCall(QStringLiteral("Start"));
    if (!started.ok) {
        say(QStringLiteral("start: ") + started.error);
        return Failure;
    }
    return reportState(QStringLiteral("start"));
}

int runStop(const QStringList& arguments) {
    // The program's Stop stores the time; the command then reports the state it leaves.
    return simpleCommand(QStringLiteral("stop"), QStringLiteral("Stop"),
                         QStringLiteral("Stops the running Chronel's clock; the program stores the time."),
                         arguments);
}

int runToggle(const QStringList& arguments) {
    // One call on the program's Toggle decides between start and stop, so the command never reads
    // the state before the call.
    return simpleCommand(
        QStringLiteral("toggle"), QStringLiteral("Toggle"),
        QStringLiteral("Stops the running Chronel's clock when it runs, else starts it: the\n"
                       "Start/Stop button."),
        arguments);
}

} // namespace cli
