// The player program: the process entry over the shell, with the game's
// script images declared at launch beside the engine's.
#include "Classes/OrvelProcessEntry.h"
#include "Classes/PlayerScripts/PlayerScriptImages.h"

int main(int argc, char** argv)
{
    InstallPlayerScriptImages();
    return OrvelPlayerMain(argc, argv);
}
