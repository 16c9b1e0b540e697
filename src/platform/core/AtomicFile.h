#pragma once

#include "platform/core/Errors.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QIODevice;

namespace ty3 {

/// The one way a program writes a file (an export, a PDF, a database copy): the bytes go to a
/// temporary file in the target's folder, every write and the close are checked, the file is
/// synced to the disk and then renamed over the target in one step. So the target is always
/// either the file that was there before or the whole new one. Destroyed before commit() (a
/// failure, a stop), the object removes the temporary file and the target stays as it was.
///
/// The temporary file has no name while it is written where the system allows it, so a program
/// killed meanwhile leaves nothing behind; a named one (see temporaryName()) is locked while it
/// is in use and removed by the next writer in that folder once its writer is gone.
///
/// Failures throw FileError with a message for the user that names the file and the cause ("the
/// disk is full", "permission denied").
class AtomicFile {
public:
    /// Opens the temporary file beside `target` (a symbolic link is followed to its file).
    explicit AtomicFile(const QString& target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    /// The file that commit() replaces, as an absolute path.
    const QString& target() const { return m_target; }

    void write(const char* data, qsizetype size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }

    /// The file as an open write-only device, for writers that take one (QPdfWriter). A write
    /// that fails makes the device's write return -1; check() and commit() then throw its cause.
    QIODevice* device();

    /// A path through which a library can open and write the temporary file itself, as long as
    /// this object lives (it may not name anything in the folder).
    QString libraryPath();
    /// A name of the temporary file in the target's folder, for a library that keeps files of
    /// its own beside the one it writes (a database engine's journal): those, named after it,
    /// go with it.
    QString temporaryName();

    /// Throws the failure of an earlier write, if there was one.
    void check() const;
    /// The failure of the file for a system error number (errno), as thrown by this class.
    FileError failure(int error) const { return failure(describeError(error)); }
    /// The failure of the file for a cause in words.
    FileError failure(const QString& cause) const;

    /// Syncs the temporary file to the disk and renames it over the target.
    void commit();
    /// The same for a target that must not exist yet: when a file of that name has appeared, it
    /// fails and leaves that file alone.
    void commitNew();

    /// A system error number in words: "the disk is full", "permission denied"...
    static QString describeError(int error);
    /// Removes the temporary files (and the files named after them) that writers of this class
    /// which are gone left in the folder: a program killed while it wrote a named one.
    static void removeLeftovers(const QString& folder);
    /// Whether a file name is one of this class's temporary names (or a file named after one).
    static bool isTemporaryName(const QString& fileName);

private:
    void flushBuffer();
    void materialize();
    void finish(bool replace);
    [[noreturn]] void fail(int error);
    void discard();

    QString m_target;
    QString m_folder;
    QByteArray m_targetName; // the target's name in its folder, encoded
    int m_dir = -1;
    int m_fd = -1;
    QByteArray m_temporary; // its name in the folder; empty while it has none
    bool m_targetExisted = false;
    std::optional<unsigned> m_mode; // the target's permissions, kept by the new file
    QByteArray m_buffer;
    std::optional<FileError> m_error;
    std::unique_ptr<QIODevice> m_device;
    bool m_done = false;
};

} // namespace ty3
