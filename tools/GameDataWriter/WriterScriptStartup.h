#pragma once
// The engine and its script runtime for a writer program, without a
// graphics device or a scene: the runtime starts as the player's does (the
// engine's image declared by the start), the game's, the kit's, the Game
// Center scripts', the probe's and the canvas UI's images are declared, the engine registers
// the player's classes, and a script manager over the images opens them, so
// the writer can make script components of any game class and set their
// fields before it writes them.
class DurnexManager;

class WriterScriptStartup
{
public:
    WriterScriptStartup() = default;
    WriterScriptStartup(const WriterScriptStartup&) = delete;
    WriterScriptStartup& operator=(const WriterScriptStartup&) = delete;
    ~WriterScriptStartup() { Stop(); }

    // False, with a logged error, when an image does not open.
    bool Start();
    // Destroys every object and takes the engine and the runtime down (the
    // PersistentManager too, when a bundle was loaded back).
    void Stop();
    // Gives up the writer's script manager, so that a bundle's global
    // managers, loaded as the player loads them, bring their own.
    void ReleaseScriptManager();

    // The names of the script images, in the order the script manager opens them.
    static const char* const* ImageNames(int& count);

private:
    DurnexManager* m_Scripts = nullptr;
    bool m_Started = false;
};
