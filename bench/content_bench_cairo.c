/* The peer of the content-stream benchmark: cairo's PDF surface draws the benchmark's paths on
 * one page and writes the file. Prints the seconds from the surface's creation to the finished
 * file.
 *
 *   content_bench_cairo out.pdf operations */
#include "content_paths.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* Seconds from an arbitrary starting point: only the difference of two calls means anything. */
static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: content_bench_cairo out.pdf operations\n");
        return 2;
    }
    const long operations = strtol(argv[2], NULL, 10);
    /* Also catches text that is no number, for which strtol gives 0. */
    if (operations <= 0) {
        fprintf(stderr, "content_bench_cairo: operations should be a positive number\n");
        return 2;
    }
    const double start = now();
    cairo_surface_t* surface = cairo_pdf_surface_create(argv[1], PATH_PAGE_WIDTH, PATH_PAGE_HEIGHT);
    cairo_t* cr = cairo_create(surface);
    /* cairo's default width is 2, while a PDF content stream starts at 1 and the other program
       sets none; without this line the strokes would differ. */
    cairo_set_line_width(cr, 1.0);
    /* Has to equal the seed in the other program, or the two would draw different paths. */
    uint32_t state = 1;
    double v[6];
    for (long i = 0; i < operations; ++i) {
        switch (path_operation((uint32_t)i, &state, v)) {
        case PATH_MOVE:
            cairo_move_to(cr, v[0], v[1]);
            break;
        case PATH_LINE:
            cairo_line_to(cr, v[0], v[1]);
            break;
        case PATH_CURVE:
            cairo_curve_to(cr, v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        case PATH_CLOSE:
            cairo_close_path(cr);
            break;
        case PATH_RECT:
            cairo_rectangle(cr, v[0], v[1], v[2], v[3]);
            break;
        case PATH_FILL:
            cairo_set_source_rgb(cr, v[0], v[1], v[2]);
            /* Like the PDF operator, cairo_fill uses up the current path, so the rectangle that
               follows in the cycle starts a new one; cairo_stroke does the same before the next
               move. */
            cairo_fill(cr);
            break;
        case PATH_STROKE:
            cairo_set_source_rgb(cr, v[0], v[1], v[2]);
            cairo_stroke(cr);
            break;
        }
    }
    cairo_destroy(cr);
    /* Finishing writes out the rest of the file, so it belongs inside the measured time. The
       status is read after it, to include errors of that writing, and before the surface is
       destroyed. */
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    const double seconds = now() - start;
    if (status != CAIRO_STATUS_SUCCESS) {
        fprintf(stderr, "content_bench_cairo: %s\n", cairo_status_to_string(status));
        return 1;
    }
    /* The number is all that goes to standard output, where the benchmark reads it with fscanf;
       messages go to standard error and failures show in the exit status. */
    printf("%.9f\n", seconds);
    return 0;
}
