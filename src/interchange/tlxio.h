#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Where an interchange file is read from and written to. The file's own implementations sit on
// the operating system's file calls; tests put in their own to fail a read or a write on cue.
namespace interchange {

class TlxSource {
public:
    virtual ~TlxSource() = default;
    // Up to max bytes into buffer: the number read, 0 at the end, -1 on an error.
    virtual qint64 read(char* buffer, qint64 max) = 0;
    // Back to the first byte; false when that is not possible.
    virtual bool rewind() = 0;
    virtual QString errorString() const = 0;
};

class TlxSink {
public:
    virtual ~TlxSink() = default;
    // All of data, or false (then errorString and diskFull tell why).
    virtual bool write(const char* data, qint64 size) = 0;
    virtual bool diskFull() const = 0;
    virtual QString errorString() const = 0;
};

// The file at path, opened for reading; null with *error set when it cannot be opened.
std::unique_ptr<TlxSource> openFileSource(const QString& path, QString* error);
// The file at path, created or emptied for writing; null with *error set when it cannot be opened.
std::unique_ptr<TlxSink> openFileSink(const QString& path, QString* error);
// Bytes held in memory.
std::unique_ptr<TlxSource> memorySource(QByteArray bytes);

} // namespace interchange
