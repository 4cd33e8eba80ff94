/*
 * Prints error boxes to stderr instead of showing a window.
 */
#include "bench_dialogs.h"

#include <cstdio>

void BenchDialogs::show_error(QWidget *, const QString &, const QString &message)
{
    std::fprintf(stderr, "error box: %s\n", qPrintable(message));
}
