#!/usr/bin/env bash
# with-virtual-screen.sh <command> [args...]
# Runs a command on a virtual X screen of its own (Xvfb, 24 bits, no reset between clients) and
# returns its exit code. The display number is picked at random and only kept when our own server
# takes it, so runs side by side, or beside other X servers on the machine, never share a screen.
set -u
size="${VIRTUAL_SCREEN_SIZE:-1280x1024x24}"
ready=0
trap 'ready=1' USR1

for attempt in $(seq 1 40); do
  n=$((500 + RANDOM % 3000))
  [ -e "/tmp/.X${n}-lock" ] && continue
  ready=0
  # An X server whose SIGUSR1 is ignored signals its parent once it accepts connections.
  (trap '' USR1; exec Xvfb ":${n}" -screen 0 "${size}" -nolisten tcp -noreset >/dev/null 2>&1) &
  server=$!
  for _ in $(seq 1 200); do
    [ "${ready}" = 1 ] && break
    kill -0 "${server}" 2>/dev/null || break  # it could not take the display: try another
    sleep 0.05
  done
  if [ "${ready}" = 1 ]; then
    DISPLAY=":${n}" "$@"
    status=$?
    kill "${server}" 2>/dev/null
    wait "${server}" 2>/dev/null
    exit "${status}"
  fi
  kill "${server}" 2>/dev/null
  wait "${server}" 2>/dev/null
done
echo "with-virtual-screen: no virtual screen could be started" >&2
exit 1
