#!/usr/bin/env bash
# How fast the editor answers, measured from outside as a person sees it, beside other editors:
# Velmor and, where they are installed, mousepad and KWrite, each under Xvfb and a window
# manager, on the same generated files (10 KB of lines, 50 MB of lines, one 5 MB line).
#
# - open: until text shows in the window. Velmor takes no file to start with, so its figure
#   runs from Enter in its Open dialog; the others' from starting them with the file.
#   An editor that shows no text within $VELMOR_LATENCY_PATIENCE seconds (600) is given up on,
#   as is any other step (a window shown, the focus) that waits longer.
# - key: from a key press (XTEST) at the start of the text until the pixels of the row it types
#   on change, the median (and the slowest) of $VELMOR_LATENCY_KEYS keys (20).
# $VELMOR_LATENCY_FILES names the files to run, all three by default.
#
# A small X11 probe (scripts/latency_probe.c) does the watching. This is a benchmark, run by
# hand on a quiet machine, never part of the tests. Prints one table, a row for each editor and
# file; a row whose step failed says which, and the editor's messages go to standard error.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMOR_BUILD_DIR:-$root/build}"
keys="${VELMOR_LATENCY_KEYS:-20}"
export VELMOR_LATENCY_PATIENCE="${VELMOR_LATENCY_PATIENCE:-600}"
VELMOR_EXTRA_PACKAGES="xdotool openbox x11-utils x11-xserver-utils dbus-daemon libx11-dev libxtst-dev gcc ${VELMOR_EXTRA_PACKAGES:-}" \
    "$root/scripts/install-deps.sh"
"$root/scripts/build.sh" velmor >/dev/null

# Each step is given as long as an editor may take to open a file.
x_patience="$VELMOR_LATENCY_PATIENCE"
source "$root/scripts/x-session.sh"
fail() {
    echo "latency: $*" >&2
    exit 1
}
# The editors the rows started, ended with the session if a row could not end its own.
trap 'xargs -r kill -KILL <"$work/editors" 2>/dev/null || true; x_session_end' EXIT
: >"$work/editors"

cc -O2 -o "$work/probe" "$root/scripts/latency_probe.c" -lX11 -lXtst || fail "the probe did not build"
probe="$work/probe"

# The files: French-like words in lines of about 75 characters, and the same words in one line.
python3 - "$work" <<'EOF'
import random, sys
random.seed(20)
words = "le la les un une des et ou mais donc or ni car été hiver mot ligne texte fenêtre éditeur".split()
def text(size, line_end):
    parts, total, line = [], 0, 0
    while total < size:
        word = random.choice(words)
        parts.append(word)
        line += len(word) + 1
        if line_end and line > 70:
            parts.append("\n")
            line = 0
        else:
            parts.append(" ")
        total += len(word.encode()) + 1
    return "".join(parts).encode()[:size].decode(errors="ignore").rstrip() + "\n"
for name, size, line_end in (("10k.txt", 10_000, True), ("50m.txt", 50_000_000, True), ("line5m.txt", 5_000_000, False)):
    with open(f"{sys.argv[1]}/{name}", "w", encoding="utf-8") as f:
        f.write(text(size, line_end))
EOF

x_start_display 2400x1000
export DISPLAY="$x_display"
xset r off
x_start_window_manager
# A bus of the session's own: a single-instance editor such as mousepad registers on it, and
# would otherwise hand its file to an instance of whoever runs the script, on that one's bus.
x_start_bus

active_is() { [ "$(xdotool getactivewindow)" = "$1" ]; }
active_title_is() { [ "$(xdotool getwindowname "$(xdotool getactivewindow)")" = "$1" ]; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
slowest() { sort -n | tail -n 1; }

# Within a row: its editor and file, what the row started, its key times, and how it ends.
editor=""
file=""
started=()
timed=""
# Ends the row with what failed in place of its figures.
row_fails() {
    printf '| %s | %s | %s | - |\n' "$editor" "$file" "$*"
    exit 0
}
# The row's processes end with it, at once (an editor with the typed text unsaved would ask
# first), and the row waits until they are gone, their windows with them.
gone() {
    local state
    state="$(ps -o stat= -p "$1")" || return 0
    [[ "$state" == Z* ]]
}
end_row() {
    local pid
    for pid in "${started[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        wait_for gone "$pid" || echo "latency: process $pid would not end" >&2
    done
}
start() {
    started+=("$1")
    echo "$1" >>"$work/editors"
}
# The last lines an editor or the probe wrote, to standard error, named.
tell() { if [ -s "$2" ]; then tail -n 5 "$2" | sed "s/^/$1: /" >&2; fi; }

# Puts the caret at the start of the text of `window`, then times the keys there: $timed.
time_keys() {
    local window="$1"
    xdotool windowactivate --sync "$window"
    xdotool windowraise "$window"
    wait_for active_is "$window" || row_fails "its window never got the focus back"
    xdotool key ctrl+Home
    # A moment for the caret's move to be drawn: the probe takes its picture of the window
    # before the first key, and a late repaint would be taken for what the key changed.
    sleep 0.5
    "$probe" keys "$window" a "$keys" >"$work/keys" 2>"$work/probe.log" || {
        tell probe "$work/probe.log"
        row_fails "its keys: $(cat "$work/probe.log")"
    }
    timed="$(median <"$work/keys") ms ($(slowest <"$work/keys"))"
}

velmor_row() {
    "$build/velmor" >"$work/velmor.log" 2>&1 &
    local pid=$!
    start "$pid"
    main_window() { xdotool search --onlyvisible --pid "$pid" --name '^Velmor$' | head -n 1; }
    has_main_window() { [ -n "$(main_window)" ]; }
    wait_for has_main_window || row_fails "its window never showed"
    local window
    window="$(main_window)"
    xdotool windowmove --sync "$window" 0 0
    xdotool windowactivate --sync "$window"
    wait_for active_is "$window" || row_fails "its window never got the focus"
    xdotool key ctrl+o
    wait_for active_title_is "Ouvrir" || row_fails "its Open dialog never showed"
    # The dialog out of the window's way, so that only the text shows where the probe looks;
    # its name field has the focus and takes the whole path.
    xdotool windowmove --sync "$(xdotool getactivewindow)" 1300 0
    xdotool key ctrl+a
    xdotool type --delay 10 "$work/$file"
    # A moment for the dialog to be done with the typed path (it looks up completions for it),
    # so that the time runs for the opening alone.
    sleep 0.5
    local open
    if ! open="$("$probe" open "$window" Return 2>"$work/probe.log")"; then
        tell velmor "$work/velmor.log"
        if active_title_is "Ouvrir"; then row_fails "its Open dialog did not take the path"; fi
        row_fails "no text within $VELMOR_LATENCY_PATIENCE s"
    fi
    time_keys "$window"
    printf '| Velmor | %s | %s ms | %s |\n' "$file" "$open" "$timed"
}

# A peer editor, started with the file: the command that runs it, the file's path added.
peer_row() {
    local launched
    if ! launched="$("$probe" launch "$file" -- "$@" "$work/$file" 2>"$work/peer.log")"; then
        tell "$editor" "$work/peer.log"
        row_fails "no text within $VELMOR_LATENCY_PATIENCE s"
    fi
    local open window pid
    read -r open window pid <<<"$launched"
    start "$pid"
    time_keys "$window"
    printf '| %s | %s | %s ms | %s |\n' "$editor" "$file" "$open" "$timed"
}

# A row in a subshell of its own, so that a step that fails ends only its row, with a word in
# the table; a fault of the script itself still leaves a row saying so.
row() {
    local status=0
    editor="$1" file="$2"
    shift 2
    set +e
    (
        set -e
        trap end_row EXIT
        "$@"
    )
    status=$?
    set -e
    if [ "$status" -ne 0 ]; then
        printf '| %s | %s | the script stopped here (status %s) | - |\n' "$editor" "$file" "$status"
    fi
}

echo "| Editor | File | Open to text shown | Key to pixels, median (slowest) |"
echo "|---|---|---|---|"
for file in ${VELMOR_LATENCY_FILES:-10k.txt 50m.txt line5m.txt}; do
    row Velmor "$file" velmor_row
    if command -v mousepad >/dev/null; then row mousepad "$file" peer_row mousepad; fi
    if command -v kwrite >/dev/null; then row KWrite "$file" peer_row kwrite; fi
done
