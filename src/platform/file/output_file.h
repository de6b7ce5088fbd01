#pragma once

#include <QIODevice>
#include <QString>

namespace korva::file {

// An output file of the module (a PDF, a workbook), written the one safe way
// whoever runs the program:
//
// - The target is a regular file or a name that does not exist yet. A folder,
//   a device, a FIFO or a socket is refused, and so is a symbolic link (the
//   work would land in whatever file the link names, in a folder the link
//   chose); the refusal says what to give instead: the link's final target
//   when that is a file that may be written, `-` when the name leads to the
//   process's standard output (/dev/stdout, /proc/self/fd/1).
// - An existing file the user could not write in place is refused, as is one
//   in a sticky folder (/tmp) that only its owner may replace.
// - Everything goes into a temporary file of the target's folder, owner-only
//   and locked, written through the descriptor held from its creation to the
//   end. Where the file system allows it the temporary has no name at all
//   (O_TMPFILE): a run that ends before commit() - killed, crashed - leaves
//   nothing behind, and nobody can reach the file meanwhile. commit() links it
//   under a fresh temporary name (linkat through /proc/self/fd/N) and renames
//   that over the target. Where O_TMPFILE is refused, the temporary is created
//   named at once (O_EXCL, O_NOFOLLOW).
// - The file put in place keeps the mode of the file it replaces and its
//   owner and group where the process may set them; a new file gets the
//   mode of any new file (0666 less the umask).
// - The temporary name is ".korva-XXXXXX-" and the target's name, cut to fit
//   the longest name the file system takes. Temporaries of that naming that
//   no process holds any more (a killed run's, from a folder without
//   O_TMPFILE) are removed the next time a file is written into that folder.
// - The class never touches signal dispositions (it may live in a library
//   loaded by a program that owns its signals). A program that wants the named
//   temporaries gone when it is interrupted calls removeTemporaries() from a
//   signal handler of its own.
// - The target `-` is the process's standard output: the file is written whole
//   into an unnamed temporary file of the temporary folder ($TMPDIR, else /tmp)
//   and copied out by commit(), so a failed run writes nothing there. A
//   standard output that is closed, read-only or a terminal is refused. (A
//   file named "-" in the working folder is "./-".)
//
// Until commit() the target is untouched; cancelWriting() or destruction
// before commit() removes the temporary file.
class OutputFile : public QIODevice {
public:
    explicit OutputFile(QString target, QObject* parent = nullptr);
    ~OutputFile() override;

    QString fileName() const { return target_; }

    // Only QIODevice::WriteOnly: checks the target (see check()) and creates
    // the temporary file. False, with errorString() saying why, on failure.
    bool open(OpenMode mode) override;
    // Puts the written file in place. False, with errorString() saying why,
    // when any write failed or the file could not be put in place; the
    // temporary file is then gone and the target unchanged.
    bool commit();
    void cancelWriting();

    // The descriptor of the temporary file (-1 when not open).
    int handle() const { return fd_; }
    // A path that opens this very temporary file (through /proc), for a
    // library that insists on opening its output by name.
    QString handlePath() const;

    bool isSequential() const override { return true; }

    // Why `target` cannot be written under the rules above, or an empty
    // text when it can. Does not touch the file system.
    static QString problem(const QString& target);
    // Throws korva::FileError ("Não foi possível gravar o arquivo ...")
    // when problem() says something, or when the folder does not take a
    // new file after all (a file is made there and removed again).
    static void check(const QString& target);

    // Longest name of a file (bytes) this class writes.
    static constexpr int kMaxName = 255;

    // The target that means the process's standard output.
    static bool isStandardOutput(const QString& target) { return target == QLatin1String("-"); }

    // Removes the named temporary files of this process's OutputFiles being
    // written. Async-signal-safe: for a program's own SIGINT/SIGTERM handler.
    static void removeTemporaries() noexcept;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    void fail(const QString& cause);
    void release() noexcept;
    bool openTemporary();
    bool linkTemporary();
    bool copyToStandardOutput();

    QString target_;
    QByteArray folder_;        // encoded, absolute
    QByteArray name_;          // target's file name, encoded
    QByteArray tempName_;      // in folder_
    int dirFd_ = -1;
    int fd_ = -1;
    int slot_ = -1;
    bool writeFailed_ = false;
    bool toStandardOutput_ = false;
};

} // namespace korva::file
