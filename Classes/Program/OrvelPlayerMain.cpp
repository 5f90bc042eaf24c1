// The player program: the process entry over the shell.
#include "Classes/OrvelProcessEntry.h"

int main(int argc, char** argv)
{
    return OrvelPlayerMain(argc, argv);
}
