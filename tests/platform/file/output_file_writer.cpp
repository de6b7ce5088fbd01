// Writes its standard input, or a text given, to a file through
// file::OutputFile, as the module's writers do: `output_file_writer FILE TEXT`
// writes TEXT; with `--pause` it writes TEXT, says "written" on stdout and
// waits for a line on stdin before putting the file in place.
#include <platform/file/output_file.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool pause = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--pause") == 0) {
        pause = true;
        first = 2;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "uso: output_file_writer [--pause] ARQUIVO TEXTO\n");
        return 2;
    }
    korva::file::OutputFile out(QString::fromLocal8Bit(argv[first]));
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(out.errorString()));
        return 1;
    }
    out.write(argv[first + 1]);
    if (pause) {
        std::printf("written\n");
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 3;
    }
    if (!out.commit()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(out.errorString()));
        return 1;
    }
    return 0;
}
