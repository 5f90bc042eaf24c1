#!/usr/bin/env bash
# Installs the dependencies, builds the engine and starts the player.
#   tools/run-player.sh [switches]               the game, from its start-up scene
#   tools/run-player.sh --game [switches]        the same
#   tools/run-player.sh --first-area [switches]  the game's first level, FirstArea_1, at once
#   tools/run-player.sh --demo [switches]        the default bundle: a lit cube
# In a window where a display exists (the mouse acts as touches, the keys as
# the game's buttons: arrows, space, x, z, escape); the game runs headless
# otherwise, for the frames -frames N gives (300 when not given), exiting 0.
# The game plays on a landscape screen of 1136 x 640 unless -screen says
# otherwise. The player's switches (-headless, -frames, -fastframes,
# -dumpframes, -input, -screen, -bundle, ...) follow the choice and reach it
# as they are.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/install-deps.sh
tools/build.sh build
game=1
case "${1:-}" in
  --demo)
    shift
    game=0
    ;;
  --first-area)
    shift
    # The same bundle with FirstArea_1 first in the scene list.
    bundle="$root/build/Classes/FirstAreaBundle"
    if ! build/tools/GameDataWriter/WriteGameData --first-area "$bundle" > "$bundle.log" 2>&1; then
      tail -n 40 "$bundle.log"
      exit 1
    fi
    set -- -bundle "$bundle" "$@"
    ;;
  *)
    # No choice, or --game: the whole game.
    if [ "${1:-}" = --game ]; then shift; fi
    set -- -bundle "$root/build/Classes/GameBundle" "$@"
    ;;
esac
if [ "$game" = 1 ] && [[ " $* " != *" -screen "* ]]; then
  set -- -screen 1136x640@1 "$@"
fi
if [ "$game" = 1 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No display: the game headless, at the fixed frame time, its frames
  # back to back.
  set -- -headless -fastframes "$@"
fi
if [ -x build/Classes/OrvelPlayer ]; then
  exec build/Classes/OrvelPlayer "$@"
fi
echo "run-player: the engine libraries are built; the player executable does not exist yet, so nothing is started."
