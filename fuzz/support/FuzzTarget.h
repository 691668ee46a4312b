#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

// What every fuzz target shares: its entry point, the check that ends a run as a finding,
// and a reader that takes the choices of one run from the input's bytes.
//
// A target is one file fuzz/<name>.cpp defining LLVMFuzzerTestOneInput; its seeds live in
// fuzz/corpus/<name>/, and inputs that once failed in fuzz/findings/<name>/. scripts/fuzz
// runs the target under libFuzzer; the regular test run replays every seed and finding.

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// Ends the run as a finding when the condition does not hold.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace quorvel::fuzz {

// Reads the choices of one run from the front of the input, and texts from the rest. The
// texts of an input are separated by NUL bytes, so that seeds stay readable files:
// "<choice bytes>task\0file text".
class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size)
        : m_bytes(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)))
    {
    }

    bool atEnd() const { return m_position >= m_bytes.size(); }

    // The next byte; 0 once the input is used up.
    uint8_t byte() { return atEnd() ? 0 : uint8_t(m_bytes[m_position++]); }

    // A number from the next bytes, in [0, count).
    unsigned number(unsigned count)
    {
        if (count <= 1)
            return 0;
        unsigned value = byte();
        if (count > 256)
            value = value << 8 | byte();
        if (count > 65536)
            value = value << 8 | byte();
        return value % count;
    }

    // The bytes up to the next NUL (or the end), which is skipped.
    QByteArray part()
    {
        const qsizetype end = m_bytes.indexOf('\0', m_position);
        const qsizetype stop = end < 0 ? m_bytes.size() : end;
        QByteArray result = m_bytes.mid(m_position, stop - m_position);
        m_position = stop + 1;
        return result;
    }

    // The rest of the input, NUL bytes included.
    QByteArray rest()
    {
        QByteArray result = m_bytes.mid(m_position);
        m_position = m_bytes.size();
        return result;
    }

    QString textPart() { return QString::fromUtf8(part()); }
    QString textRest() { return QString::fromUtf8(rest()); }

private:
    QByteArray m_bytes;
    qsizetype m_position = 0;
};

// The path of a folder of this name in the process's scratch folder, emptied for each run.
// Removed by the file system's own bytes, as QDir cannot remove names that are not UTF-8.
inline bool removeAll(const QString &path)
{
    std::error_code error;
    std::filesystem::remove_all(QFile::encodeName(path).toStdString(), error);
    return !error;
}

inline QString emptyFolder(const QString &name)
{
    static const struct Scratch {
        QTemporaryDir folder;
        ~Scratch() { removeAll(folder.path()); }
    } scratch;
    const QString path = scratch.folder.filePath(name);
    FUZZ_CHECK(removeAll(path) && QDir().mkpath(path));
    return path;
}

} // namespace quorvel::fuzz
