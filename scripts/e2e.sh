#!/usr/bin/env bash
# End-to-end check of the built program under Xvfb and a window manager, driven by real key
# and mouse events (xdotool): type, save through the real save dialog, check the file's bytes
# and the window title, change the text, then quit through the unsaved-changes question.
# Installs what it needs, brings the build up to date, prints PASS or FAIL and exits non-zero
# on failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMOR_BUILD_DIR:-$root/build}"
VELMOR_EXTRA_PACKAGES="xdotool openbox x11-utils x11-xserver-utils ${VELMOR_EXTRA_PACKAGES:-}" "$root/scripts/install-deps.sh"
"$root/scripts/build.sh" velmor >/dev/null

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "e2e FAIL: $*" >&2
    if [ -s "$work/velmor.log" ]; then sed 's/^/velmor: /' "$work/velmor.log" >&2; fi
    exit 1
}

# Waits for a condition, checked up to 100 times 0.1 s apart.
wait_for() {
    for _ in $(seq 100); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

# A clean user: no settings, files or dialog history from earlier runs.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

# The accented letters typed below get keys of their own before the editor starts: xdotool
# would otherwise remap a key on the fly, and the first letter typed after a remap can be lost.
xmodmap -e "keycode 250 = eacute Eacute" -e "keycode 251 = egrave Egrave" || fail "xmodmap failed"

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "the window manager did not start"

"$build/velmor" >"$work/velmor.log" 2>&1 &
velmor=$!
pids+=("$velmor")

main_window() { xdotool search --all --onlyvisible --pid "$velmor" --name '^Velmor$' | head -n 1; }
has_main_window() { [ -n "$(main_window)" ]; }
title() { xdotool getwindowname "$window"; }
title_is() { [ "$(title)" = "$1" ]; }
active_is() { [ "$(xdotool getactivewindow)" = "$1" ]; }
active_is_not() { [ "$(xdotool getactivewindow)" != "$1" ]; }
active_title_is() { [ "$(xdotool getwindowname "$(xdotool getactivewindow)")" = "$1" ]; }
alive() { kill -0 "$velmor" 2>/dev/null; }
gone() { ! alive; }

wait_for has_main_window || fail "the main window never showed"
window="$(main_window)"
xdotool windowactivate --sync "$window"
wait_for active_is "$window" || fail "the main window never got the focus"

# A click in the middle of the window lands in the text area.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
xdotool type --delay 40 'Bonjour le monde'
xdotool key Return
xdotool type --delay 40 'été'
wait_for title_is "Sans titre* - Velmor bêta 2" || fail "typing did not mark the document modified: '$(title)'"

# Ctrl+S on an untitled document opens the real save dialog, its name field focused.
target="$work/essai.txt"
xdotool key ctrl+s
wait_for active_is_not "$window" || fail "the save dialog never showed"
xdotool key ctrl+a
xdotool type --delay 20 "$target"
xdotool key Return
wait_for test -f "$target" || fail "nothing was saved to $target"
printf 'Bonjour le monde\nété\n' >"$work/expected"
wait_for cmp -s "$target" "$work/expected" || fail "the saved bytes differ: $(od -c "$target" | head -n 5)"
wait_for title_is "essai.txt - Velmor bêta 2" || fail "the title does not name the file: '$(title)'"

xdotool windowactivate --sync "$window"
xdotool type --delay 40 ' !'
wait_for title_is "essai.txt* - Velmor bêta 2" || fail "the change did not mark the document modified"

# Closing asks first; Escape answers Annuler and the editor stays.
xdotool key alt+F4
wait_for active_title_is "Enregistrer ?" || fail "closing did not ask about the unsaved changes"
xdotool key Escape
wait_for active_is "$window" || fail "the question did not go away"
alive || fail "Escape on the question closed the editor"
title_is "essai.txt* - Velmor bêta 2" || fail "the title changed after Annuler"
cmp -s "$target" "$work/expected" || fail "Annuler changed the file"

# Closing again and answering Non (its key is n) quits without saving.
xdotool key alt+F4
wait_for active_title_is "Enregistrer ?" || fail "closing again did not ask"
xdotool key n
wait_for gone || fail "the editor did not quit after Non"
status=0
wait "$velmor" || status=$?
[ "$status" -eq 0 ] || fail "the editor exited with status $status: $(cat "$work/velmor.log")"
cmp -s "$target" "$work/expected" || fail "Non saved the file anyway"

echo "e2e PASS: typed, saved through the dialog, checked bytes and titles, quit through the question"
