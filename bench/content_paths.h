/* The paths of the content-stream benchmark, the same for the module and for its peer (a C
 * program): a fixed cycle of ten operations (move, lines, curves, close, fill, rectangle,
 * stroke) on coordinates with two decimals from a fixed pseudo-random sequence. */
#ifndef QEL_BENCH_CONTENT_PATHS_H
#define QEL_BENCH_CONTENT_PATHS_H

#include <stdint.h>

enum { PATH_MOVE, PATH_LINE, PATH_CURVE, PATH_CLOSE, PATH_FILL, PATH_RECT, PATH_STROKE };

/* The page the paths are drawn on, in points. */
#define PATH_PAGE_WIDTH 612
#define PATH_PAGE_HEIGHT 792

static const int path_cycle[10] = {PATH_MOVE,  PATH_LINE,  PATH_LINE, PATH_CURVE, PATH_LINE,
                                   PATH_CURVE, PATH_CLOSE, PATH_FILL, PATH_RECT,  PATH_STROKE};

/* A coordinate from 0 to 599.99 with two decimals. */
static inline double path_number(uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    return (double)((*state >> 8) % 60000u) / 100.0;
}

/* The kind of operation i, its numbers in v (two for move and line, six for a curve, four for
 * a rectangle, three colour fractions for fill and stroke). */
static inline int path_operation(uint32_t i, uint32_t* state, double v[6]) {
    int kind = path_cycle[i % 10];
    int count = 0;
    switch (kind) {
    case PATH_MOVE:
    case PATH_LINE:
        count = 2;
        break;
    case PATH_CURVE:
        count = 6;
        break;
    case PATH_RECT:
        count = 4;
        break;
    case PATH_FILL:
    case PATH_STROKE:
        count = 3;
        break;
    default:
        break;
    }
    for (int k = 0; k < count; ++k)
        v[k] = path_number(state);
    if (kind == PATH_FILL || kind == PATH_STROKE)
        for (int k = 0; k < 3; ++k)
            v[k] /= 600.0;
    return kind;
}

#endif
