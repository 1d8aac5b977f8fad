#!/usr/bin/env bash
# Sets up the machine, builds the programs and starts Veskara Launcher, which starts the game.
# Arguments are passed on to the launcher, which hands them to the game program (for example
# --game_data_root=/path/to/game); those that begin with --launcher_ stay with the launcher.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
exec "$root/build/release/bin/VeskaraLauncher" "$@"
