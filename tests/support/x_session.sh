# Sourced by the shell tests that drive the program on a real X server.
# The caller keeps its background processes in the array `pids` (ended by
# its own cleanup).

# x_free_display <first> <last>: prints the first display number in the
# range with no X server, as ":N"; prints nothing when all are taken.
x_free_display() {
  local n
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      echo ":$n"
      return 0
    fi
  done
}

# x_start <display> <WxHxD> <log>: starts Xvfb on the display and, when
# installed, openbox, and waits until the window manager has taken over
# (before the program maps its windows). Fails when Xvfb does not answer.
x_start() {
  local display=$1 _
  Xvfb "$display" -screen 0 "$2" -nolisten tcp > "$3" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    DISPLAY=$display xdotool getdisplaygeometry > /dev/null 2>&1 && break
    sleep 0.1
  done
  DISPLAY=$display xdotool getdisplaygeometry > /dev/null 2>&1 || return 1
  command -v openbox > /dev/null || return 0
  DISPLAY=$display openbox > /dev/null 2>&1 &
  pids+=($!)
  if command -v xprop > /dev/null; then
    for _ in $(seq 100); do
      DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" && return 0
      sleep 0.1
    done
  else
    sleep 2
  fi
}

# wait_for <command...>: waits up to WAIT_SECONDS (default 30) for the
# command to succeed.
wait_for() {
  local _
  for _ in $(seq $((${WAIT_SECONDS:-30} * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
