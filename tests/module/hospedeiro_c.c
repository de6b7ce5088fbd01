/* A host written in C, with no Qt application of its own: loads the module,
 * calls its exports out of order (LibExit first and twice, the report window
 * and DBSync after it), unloads it and says "fim" when it got through.
 * Usage: hospedeiro_c LIBRARY */
#include <korva/materia_prima.h>

#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "uso: %s BIBLIOTECA\n", argv[0]);
        return 2;
    }
    int flags = RTLD_NOW | RTLD_LOCAL;
#if defined(__SANITIZE_ADDRESS__)
    /* Under the leak checker the library stays mapped after dlclose: what its
       statics, and those of the Qt libraries it brought in, still hold at exit
       is then seen as held, not as lost from a module that is gone. */
    flags |= RTLD_NODELETE;
#endif
    void* h = dlopen(argv[1], flags);
    if (!h) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 3;
    }
    KorvaDBSyncFn dbsync = (KorvaDBSyncFn)dlsym(h, "DBSync");
    KorvaExFRReportingMateriaPrimaFn relatorio = (KorvaExFRReportingMateriaPrimaFn)dlsym(h, "Ex_F_RReportingMateriaPrima");
    KorvaLibExitFn libExit = (KorvaLibExitFn)dlsym(h, "LibExit");
    if (!dbsync || !relatorio || !libExit) {
        fprintf(stderr, "dlsym: exportação ausente\n");
        return 4;
    }
    libExit();
    libExit();
    relatorio(0, true);
    relatorio(0, false);
    dbsync(0, NULL, 0);
    libExit();
    dlclose(h);
    puts("fim");
    return 0;
}
