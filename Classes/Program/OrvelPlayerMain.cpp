// The player program: the process entry over the shell, with the stand-ins
// for the parts of the shell and the devices not built yet.
#include "Classes/OrvelProcessEntry.h"
#include "Classes/Stubs/FakeGLESDevice.h"

int main(int argc, char** argv)
{
    InstallFakeGLESDevice();
    return OrvelPlayerMain(argc, argv);
}
