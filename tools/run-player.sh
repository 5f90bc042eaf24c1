#!/usr/bin/env bash
# Installs the dependencies, builds the engine and starts the player (with
# --game first: on the game's bundle, which starts at its start-up scene).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/install-deps.sh
tools/build.sh build
# --game plays the game's bundle (start-up, intro, menu, the first level) in place of the default one.
if [ "${1:-}" = "--game" ]; then
  shift
  set -- -bundle "$root/build/Classes/GameBundle" "$@"
fi
if [ -x build/Classes/OrvelPlayer ]; then
  exec build/Classes/OrvelPlayer "$@"
fi
echo "run-player: the engine libraries are built; the player executable does not exist yet, so nothing is started."
