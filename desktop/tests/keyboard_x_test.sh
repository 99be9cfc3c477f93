#!/usr/bin/env bash
# keyboard_x_test.sh <build>: the keyboard after modal windows, on a real X
# server with a real window manager (Xvfb and openbox, keys sent by xdotool
# through the X server, never a click on the main window):
#  1. a secret named on the command line, opened by typing its password:
#     the typed letters reach the message, Ctrl+W answers at once (it asks
#     to save the changed message; Return saves and closes);
#  2. the new-file wizard finished: the typed letters reach the message and
#     Ctrl+S saves it at once;
#  3. Alt alone and plain letters then ("t", "p": Tools, Physical deletion
#     in menu mode) open no menu and run no command; the letters stay text.
# Skips (exit 77) when Xvfb, openbox or xdotool is missing. The display is
# the first free one from :260 (KIV_TEST_DISPLAY=:N picks one).
set -u
build=$(cd "$1" && pwd)
. "$(dirname "$0")/../../tests/support/x_session.sh"
bin="$build/bin"
for tool in Xvfb openbox xdotool; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
for f in Kivora kiv_safe.so kiv_make_secret; do
  [ -e "$bin/$f" ] || { echo "SKIP: $bin/$f is not built"; exit 77; }
done
work=$(mktemp -d /tmp/kivkeys.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2> /dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT # a timeout still ends Xvfb and the program
fail() {
  echo "FAIL: $*"
  [ -f "$work/stderr.txt" ] && sed 's/^/  program: /' "$work/stderr.txt"
  exit 1
}
started=$(date +%s)

display=${KIV_TEST_DISPLAY:-$(x_free_display 260 320)}
[ -n "$display" ] || { echo "SKIP: no free display"; exit 77; }
export DISPLAY=$display
x_start "$display" 1024x768x24 "$work/xvfb.log" || { echo "SKIP: Xvfb did not start on $display"; exit 77; }
WAIT_SECONDS=20
visible() { xdotool search --onlyvisible --name "$1" 2> /dev/null | wc -l; }
shown() { [ "$(visible "$1")" -ge "${2:-1}" ]; }
gone() { [ "$(visible "$1")" -lt "${2:-1}" ]; }
stamp() { stat -c '%Y.%y %s' "$1"; }
changed() { [ "$(stamp "$1")" != "$2" ]; }
home="$work/home"
mkdir -p "$home/run"
chmod 700 "$home" "$home/run"
run() { # run [args]: the program of the build tree, with a home of its own
  (cd "$work" && exec env -i PATH="$PATH" DISPLAY="$display" QT_QPA_PLATFORM=xcb HOME="$home" \
    XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_STATE_HOME="$home/.local/state" "$bin/Kivora" "$@" > "$work/stderr.txt" 2>&1) &
  kivora=$!
  pids+=($kivora)
}
ended() { ! kill -0 "$1" 2> /dev/null; }
stop() { # a sanitizer build may take seconds to end (its leak check)
  kill -TERM "$1" 2> /dev/null
  WAIT_SECONDS=60 wait_for ended "$1" || fail "the program did not end"
}
# The window manager has made a window of this title the active one.
active() { xdotool getactivewindow getwindowname 2> /dev/null | grep -q "$1"; }
# The main window's title while no secret is open (an open secret is named
# before it).
main='^Kivora 1\.01$'
# A question over the main window: a second window shown.
asked() { shown . 2; }
answered() { gone . 2; }

echo "== a secret named on the command line"
env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
  XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
  "$bin/kiv_make_secret" "$work/letter.kvs" "pw123" "Hello" > /dev/null || fail "kiv_make_secret"
run "$work/letter.kvs"
wait_for shown "^Open secret" || fail "no password window"
sleep 0.5
xdotool type --delay 30 "pw123"
xdotool key Return
wait_for gone "^Open secret" || fail "the password window stayed"
# The secret is open once the recent files name it.
opened() { grep -qF "reopen_file_0=\"$work/letter.kvs\"" "$home/.config/kivora/kiv_config.txt" 2> /dev/null; }
wait_for opened || fail "the secret was not opened"
sleep 1
before=$(stamp "$work/letter.kvs")
xdotool type --delay 30 "typed "
xdotool key ctrl+w
# The changed message: Ctrl+W asks whether to save it; Return answers Yes.
wait_for asked || fail "Ctrl+W did not answer after the password window: $(xdotool search --onlyvisible --name . getwindowname %@ | tr "\n" ";")"
xdotool key Return
wait_for changed "$work/letter.kvs" "$before" || fail "the message was not saved on closing"
wait_for answered || fail "the question stayed"
stop "$kivora"

echo "== the new-file wizard"
run
wait_for shown "$main" || fail "no main window"
# A window manager may keep the focus from a window that maps long after the
# last key (a sanitizer build on a loaded machine): then it is activated as a
# click would; the keys after the modal windows below are what is tested.
if ! WAIT_SECONDS=10 wait_for active "$main"; then
  echo "note: the window manager did not activate the new main window; activating it"
  xdotool windowactivate --sync "$(xdotool search --onlyvisible --name "$main" | head -1)" > /dev/null 2>&1
  wait_for active "$main" || fail "the main window could not be made active"
fi
sleep 1
xdotool key ctrl+n
wait_for shown "^New secret: kind of secret" || fail "Ctrl+N did not start the wizard"
xdotool key Return
wait_for shown "^New secret: kind of container" || fail "no container page"
xdotool key Return
wait_for shown "^Save the secret as" || fail "no file dialog"
sleep 0.5
xdotool type --delay 20 "$work/new.kvs"
xdotool key Return
wait_for shown "^Secret parameters" || fail "no parameters page"
sleep 0.5
# The two password edits, by place in the page (this window, not the main one).
page=$(xdotool search --onlyvisible --name "^Secret parameters" | head -1)
xdotool mousemove --window "$page" 450 56 click 1
xdotool type --delay 20 "pw456"
xdotool mousemove --window "$page" 450 84 click 1
xdotool type --delay 20 "pw456"
xdotool key Return
wait_for gone "^Secret parameters" || fail "the parameters page stayed"
wait_for test -s "$work/new.kvs" || fail "the new secret was not written"
sleep 1
before=$(stamp "$work/new.kvs")
xdotool type --delay 30 "letters "
xdotool key ctrl+s
wait_for changed "$work/new.kvs" "$before" || fail "Ctrl+S did not save after the wizard"

echo "== plain letters open no menu"
windows=$(xdotool search --onlyvisible --name . 2> /dev/null | wc -l)
xdotool key alt
xdotool type --delay 50 "tp"
sleep 1
[ "$(xdotool search --onlyvisible --name . 2> /dev/null | wc -l)" = "$windows" ] ||
  fail "plain letters opened a window: $(xdotool search --onlyvisible --name . getwindowname %@ | tr '\n' ';')"
# The letters went to the message: closing asks to save it.
xdotool key ctrl+w
wait_for asked || fail "the letters after Alt did not reach the message"
xdotool key Return
wait_for answered || fail "the question stayed"
stop "$kivora"
echo "keyboard test passed in $(($(date +%s) - started)) s"
