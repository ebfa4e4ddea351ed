// Feeds arbitrary bytes to the interchange file reader: every row is read, bound and looked up by
// each header name, and written back; whatever the input, nothing may crash, leak or misbehave,
// and the text of every row must go back to the same bytes.

#include "interchange/codepage.h"
#include "interchange/tlxfile.h"
#include "platform/settings.h"
#include "store/state.h"

#include <QByteArray>
#include <QDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class MemorySink : public interchange::TlxSink {
public:
    explicit MemorySink(QByteArray* out) : out_(out) {}
    bool write(const char* data, qint64 size) override {
        out_->append(data, size);
        return true;
    }
    bool diskFull() const override { return false; }
    QString errorString() const override { return {}; }

private:
    QByteArray* out_;
};

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Header rows are remembered in the settings store: keep it out of the user's folder.
    const QString folder = QDir::tempPath() + QStringLiteral("/chronel-fuzz-settings");
    QDir().mkpath(folder);
    platform::setSettingsFolder(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    check(interchange::cp1252::encode(interchange::cp1252::decode(input.constData(), input.size())) == input);

    interchange::CTLXFile reader;
    reader.OpenSource(interchange::memorySource(input));
    const qint32 lines = reader.RecordCount();
    check(lines >= 0);

    QByteArray written;
    QByteArray expected;
    {
        interchange::CTLXFile writer;
        writer.OpenSink(std::make_unique<MemorySink>(&written));
        qint32 rows = 0;
        bool missingTried = false;
        if (!reader.EndOfFile()) {
            reader.MoveFirst();
            do {
                ++rows;
                const QString line = reader.currentLine();
                const QVariant first = reader.GetCol(0);
                if (first.toString().startsWith(QLatin1Char('!')) && line.startsWith(QLatin1Char('!'))) {
                    reader.ParseHeader();
                } else {
                    for (const QString& name : reader.headerNames()) {
                        if (reader.HasCol(name))
                            check(reader.GetColByName(name).size() <= line.size());
                    }
                    for (int i = 0; i <= reader.rowFieldCount(); ++i)
                        reader.GetCol(i);
                    // A missing column throws; once per input is enough to cover it.
                    if (!missingTried && !reader.HasCol(QStringLiteral("NAME"))) {
                        missingTried = true;
                        try {
                            reader.GetColByName(QStringLiteral("NAME"));
                            check(false);
                        } catch (const interchange::TlxMissingColumn&) {
                        }
                    }
                }
                writer.AddNew();
                writer.SetCol(0, line);
                check(writer.Update());
                expected += interchange::cp1252::encode(line) + "\r\n";
            } while (reader.MoveNext() == 0);
        }
        check(rows == lines);
        check(writer.CloseFile());
    }
    check(written == expected);
    DeleteSetting(App().AppName, QStringLiteral("TLX Headers"), QString());
    return 0;
}
