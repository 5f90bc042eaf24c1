#!/usr/bin/env bash
# Installs the dependencies, builds the engine and starts the player.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/install-deps.sh
tools/build.sh build
if [ -x build/Classes/OrvelPlayer ]; then
  exec build/Classes/OrvelPlayer "$@"
fi
echo "run-player: the engine libraries are built; the player executable does not exist yet, so nothing is started."
