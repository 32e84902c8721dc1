/*
 * Passes the arguments to runSolvane and exits with its result.
 */
#include "startup.h"

int main(int argc, char **argv)
{
    return runSolvane(argc, argv);
}
