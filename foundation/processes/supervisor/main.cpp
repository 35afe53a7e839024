// The supervising parent's own program: the program forks at its start and its parent
// becomes this (KvSupervisingParent.h), so that it keeps none of the program's
// libraries. Started by hand it does nothing useful and says so.

#include <cstdio>

#include "KvSupervisingParent.h"

int main(int argc, char* argv[])
{
    const int status = SupervisorMain(argc, argv);
    std::fprintf(stderr, "%s: started by morvanta itself, to watch over it; not meant to be started alone\n",
                 SupervisorProgramName);
    return status;
}
