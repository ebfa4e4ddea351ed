/*
 * Puts POSIX file descriptors and an in-memory byte array behind the TlxSource and TlxSink
 * interfaces through which interchange files are read and written. Each file object owns its
 * descriptor and closes it when destroyed. The factory functions open the descriptor, report an
 * open failure through *error as the system's message, and pass ownership to the caller. Failures
 * after opening are kept as an errno value inside the object and turned into text only when
 * errorString is called.
 */
#include "interchange/tlxio.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace interchange {

namespace {

// strerror gives the C library's text for an errno value, converted from the local 8-bit encoding.
QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

class FileSource final : public TlxSource {
public:
    explicit FileSource(int fd) : fd_(fd) {}
    ~FileSource() override { ::close(fd_); }

    qint64 read(char* buffer, qint64 max) override {
        // A read interrupted by a signal (EINTR) is retried rather than reported; any other
        // failure stores errno and answers -1.
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(max));
            if (n >= 0)
                return n;
            if (errno != EINTR) {
                error_ = errno;
                return -1;
            }
        }
    }
    bool rewind() override {
        // lseek answers the new offset, so success is exactly 0; a descriptor that cannot seek,
        // such as a pipe, fails here.
        if (::lseek(fd_, 0, SEEK_SET) == 0)
            return true;
        error_ = errno;
        return false;
    }
    QString errorString() const override { return systemError(error_); }

private:
    int fd_;
    int error_ = 0;
};

class FileSink final : public TlxSink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    ~FileSink() override { ::close(fd_); }

    bool write(const char* data, qint64 size) override {
        // Partial writes are normal: the loop moves data forward and shrinks size until all is
        // written, retrying on EINTR.
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, static_cast<size_t>(size));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                error_ = errno;
                return false;
            }
            data += n;
            size -= n;
        }
        return true;
    }
    // ENOSPC (device full) and EDQUOT (quota used up) both mean there is no room left to write.
    bool diskFull() const override { return error_ == ENOSPC || error_ == EDQUOT; }
    QString errorString() const override { return systemError(error_); }

private:
    int fd_;
    int error_ = 0;
};

class MemorySource final : public TlxSource {
public:
    explicit MemorySource(QByteArray bytes) : bytes_(std::move(bytes)) {}
    qint64 read(char* buffer, qint64 max) override {
        // n is clamped to the bytes that remain, so reading at the end answers 0.
        const qint64 n = std::min<qint64>(max, bytes_.size() - pos_);
        std::memcpy(buffer, bytes_.constData() + pos_, static_cast<size_t>(n));
        pos_ += n;
        return n;
    }
    bool rewind() override {
        pos_ = 0;
        return true;
    }
    QString errorString() const override { return {}; }

private:
    QByteArray bytes_;
    qint64 pos_ = 0;
};

} // namespace

std::unique_ptr<TlxSource> openFileSource(const QString& path, QString* error) {
    // O_CLOEXEC keeps the descriptor from passing to programs this process starts.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = systemError(errno);
        return nullptr;
    }
    // A folder opens for reading but has no lines; say so now rather than at the first read.
    struct stat info {};
    // If fstat itself fails, the descriptor is still handed out.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        *error = systemError(EISDIR);
        return nullptr;
    }
    return std::make_unique<FileSource>(fd);
}

std::unique_ptr<TlxSink> openFileSink(const QString& path, QString* error) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = systemError(errno);
        return nullptr;
    }
    return std::make_unique<FileSink>(fd);
}

std::unique_ptr<TlxSource> memorySource(QByteArray bytes) {
    return std::make_unique<MemorySource>(std::move(bytes));
}

} // namespace interchange
