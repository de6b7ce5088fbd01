/* The floor of a query stage on SQLite: the statements read from standard
 * input (ATTACH lines, then the statement), each prepared and stepped through
 * the SQLite C API, every column of every row read as its stored type
 * (64-bit integer, double, UTF-8 text with its length, blob) - what a reader
 * of the rows does at the least, without printing anything.
 *
 *   passo_sqlite MAIN_FILE < script.sql
 *
 * Prints "rows user_cpu_s system_cpu_s wall_s" for the whole run (the rows
 * of the statements that return columns). */
#include <sqlite3.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

static double seconds(struct timeval t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; }

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: passo_sqlite MAIN_FILE < script.sql\n");
        return 2;
    }
    size_t size = 0, capacity = 1 << 16;
    char* script = malloc(capacity);
    size_t n;
    while (script && (n = fread(script + size, 1, capacity - size - 1, stdin)) > 0) {
        size += n;
        if (capacity - size < 2) {
            capacity *= 2;
            script = realloc(script, capacity);
        }
    }
    if (!script) {
        fprintf(stderr, "out of memory\n");
        return 1;
    }
    script[size] = '\0';

    struct timespec w0, w1;
    clock_gettime(CLOCK_MONOTONIC, &w0);
    sqlite3* db = NULL;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK) {
        fprintf(stderr, "%s: %s\n", argv[1], sqlite3_errmsg(db));
        return 1;
    }
    long long rows = 0;
    volatile double sink = 0; /* keeps the reads from being optimised away */
    const char* tail = script;
    while (*tail) {
        sqlite3_stmt* st = NULL;
        if (sqlite3_prepare_v2(db, tail, -1, &st, &tail) != SQLITE_OK) {
            fprintf(stderr, "%s\n", sqlite3_errmsg(db));
            return 1;
        }
        if (!st)
            continue; /* white space or a comment */
        const int cols = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int i = 0; i < cols; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: sink += (double)sqlite3_column_int64(st, i); break;
                case SQLITE_FLOAT: sink += sqlite3_column_double(st, i); break;
                case SQLITE_TEXT: {
                    const unsigned char* t = sqlite3_column_text(st, i);
                    sink += t[0] + sqlite3_column_bytes(st, i);
                    break;
                }
                case SQLITE_BLOB: sink += sqlite3_column_bytes(st, i); break;
                default: break;
                }
            }
            if (cols > 0)
                ++rows;
        }
        if (rc != SQLITE_DONE) {
            fprintf(stderr, "%s\n", sqlite3_errmsg(db));
            return 1;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    clock_gettime(CLOCK_MONOTONIC, &w1);
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    printf("%lld %.3f %.3f %.3f\n", rows, seconds(u.ru_utime), seconds(u.ru_stime),
           (double)(w1.tv_sec - w0.tv_sec) + (double)(w1.tv_nsec - w0.tv_nsec) / 1e9);
    free(script);
    return 0;
}
