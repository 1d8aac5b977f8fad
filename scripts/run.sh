#!/usr/bin/env bash
# Sets up the machine, builds the programs and starts the game program.
# Arguments are passed on to the program (for example --game_data_root=/path/to/game).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
exec "$root/build/release/bin/VeskaraRecomp" "$@"
