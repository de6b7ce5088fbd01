// Writes a text given to a file through file::OutputFile, as the module's
// writers do, in a program that handles its signals as korva-report's main
// does: `output_file_writer FILE TEXT` writes TEXT; with `--pause` it writes
// TEXT, says "written" on stderr and waits for a line on stdin before putting
// the file in place; with `--named` the folder refuses unnamed files
// (O_TMPFILE); with `--abandon` it never commits.
#include "refuse_unnamed.h"

#include <platform/file/output_file.h>

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

extern "C" void removeAndEnd(int sig)
{
    korva::file::OutputFile::removeTemporaries();
    ::raise(sig);
}

} // namespace

int main(int argc, char** argv)
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction sa {};
        sa.sa_handler = removeAndEnd;
        sa.sa_flags = SA_RESETHAND;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
    QCoreApplication app(argc, argv);
    bool pause = false;
    bool abandon = false;
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--pause") == 0)
            pause = true;
        else if (std::strcmp(argv[first], "--named") == 0)
            refuseUnnamedFiles = true;
        else if (std::strcmp(argv[first], "--abandon") == 0)
            abandon = true;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "uso: output_file_writer [--pause] [--named] [--abandon] ARQUIVO TEXTO\n");
        return 2;
    }
    korva::file::OutputFile out(QString::fromLocal8Bit(argv[first]));
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(out.errorString()));
        return 1;
    }
    out.write(argv[first + 1]);
    if (pause) {
        std::fprintf(stderr, "written\n");
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 3;
    }
    if (abandon)
        return 4;
    if (!out.commit()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(out.errorString()));
        return 1;
    }
    return 0;
}
