/* The start-up benchmark's launcher (scripts/bench-startup.py): takes the launch moment on
 * CLOCK_MONOTONIC, prints it ("launch_clock_ns=...") and hands it over in VELMOR_BENCH_LAUNCH_NS
 * (for the program's hold time), and replaces itself with the program
 * to measure, so that no interpreter's process start lies between the moment and the program's
 * own start.
 *   bench_startup_launch <program> [arguments...] */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s <program> [arguments...]\n", argv[0]);
        return 2;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char launched[32];
    snprintf(launched, sizeof launched, "%lld", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    setenv("VELMOR_BENCH_LAUNCH_NS", launched, 1);
    /* For the driver, on the output that the program goes on writing to. */
    printf("launch_clock_ns=%s\n", launched);
    fflush(stdout);
    execv(argv[1], argv + 1);
    perror(argv[1]);
    return 127;
}
