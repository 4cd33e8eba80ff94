#!/usr/bin/env bash
# How fast the editor answers, measured from outside as a person sees it, beside other editors:
# Velmor and, where they are installed, mousepad and KWrite, each under Xvfb and a window
# manager, on the same generated files (10 KB of lines, 50 MB of lines, one 5 MB line).
#
# - open: until text shows in the window. Velmor takes no file to start with, so its figure
#   runs from Enter in its Open dialog; the others' from starting them with the file.
#   An editor that shows no text within $VELMOR_LATENCY_PATIENCE seconds (600) is given up on.
# - key: from a key press (XTEST) at the start of the text until the pixels of the row it types
#   on change, the median (and the slowest) of $VELMOR_LATENCY_KEYS keys (20).
# $VELMOR_LATENCY_FILES names the files to run, all three by default.
#
# A small X11 probe (scripts/latency_probe.c) does the watching. This is a benchmark, run by
# hand on a quiet machine, never part of the tests. Prints one table.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMOR_BUILD_DIR:-$root/build}"
keys="${VELMOR_LATENCY_KEYS:-20}"
export VELMOR_LATENCY_PATIENCE="${VELMOR_LATENCY_PATIENCE:-600}"
VELMOR_EXTRA_PACKAGES="xdotool openbox x11-utils x11-xserver-utils libx11-dev libxtst-dev gcc ${VELMOR_EXTRA_PACKAGES:-}" \
    "$root/scripts/install-deps.sh"
"$root/scripts/build.sh" velmor >/dev/null

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "latency: $*" >&2
    exit 1
}
wait_for() {
    local deadline=$((SECONDS + 600))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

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

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
Xvfb -noreset -displayfd 3 -screen 0 2400x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
xset r off
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "the window manager did not start"

active_is() { [ "$(xdotool getactivewindow)" = "$1" ]; }
active_is_not() { [ "$(xdotool getactivewindow)" != "$1" ]; }
# Stops an editor and waits until it is gone, its window with it.
stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    wait_for sh -c "! kill -0 $1" || fail "an editor would not stop"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
slowest() { sort -n | tail -n 1; }

# Puts the caret at the start of the text of `window`, then times the keys there.
time_keys() {
    local window="$1"
    xdotool windowactivate --sync "$window"
    xdotool windowraise "$window"
    wait_for active_is "$window" || fail "the window never got the focus"
    xdotool key ctrl+Home
    sleep 1
    "$probe" keys "$window" a "$keys" >"$work/keys"
    printf '%s ms (%s)' "$(median <"$work/keys")" "$(slowest <"$work/keys")"
}

velmor_row() {
    local file="$1"
    "$build/velmor" >"$work/velmor.log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    wait_for sh -c "xdotool search --onlyvisible --pid $pid --name '^Velmor\$' | grep -q ." \
        || fail "Velmor's window never showed"
    local window
    window="$(xdotool search --onlyvisible --pid "$pid" --name '^Velmor$' | head -n 1)"
    xdotool windowmove --sync "$window" 0 0
    xdotool windowactivate --sync "$window"
    xdotool windowraise "$window"
    wait_for active_is "$window" || fail "Velmor never got the focus"
    sleep 1
    xdotool key ctrl+o
    wait_for active_is_not "$window" || fail "Velmor's Open dialog never showed"
    # The dialog out of the window's way, so that only the text shows where the probe looks.
    xdotool windowmove --sync "$(xdotool getactivewindow)" 1300 0
    xdotool key ctrl+a
    xdotool type --delay 10 "$work/$file"
    sleep 1
    import -window root "$work/before-$file.png" 2>/dev/null || true
    local open
    open="$("$probe" open "$window" Return)"
    printf '| Velmor | %s | %s ms | %s |\n' "$file" "$open" "$(time_keys "$window")"
    stop "$pid"
}

peer_row() {
    local name="$1" file="$2"
    shift 2
    local launched
    if ! launched="$("$probe" launch "$file" -- "$@" "$work/$file")"; then
        printf '| %s | %s | no text within %s s | - |\n' "$name" "$file" "$VELMOR_LATENCY_PATIENCE"
        return
    fi
    local open window pid
    read -r open window pid <<<"$launched"
    pids+=("$pid")
    printf '| %s | %s | %s ms | %s |\n' "$name" "$file" "$open" "$(time_keys "$window")"
    stop "$pid"
}

echo "| Editor | File | Open to text shown | Key to pixels, median (slowest) |"
echo "|---|---|---|---|"
for file in ${VELMOR_LATENCY_FILES:-10k.txt 50m.txt line5m.txt}; do
    velmor_row "$file"
    if command -v mousepad >/dev/null; then peer_row mousepad "$file" mousepad; fi
    if command -v kwrite >/dev/null; then peer_row KWrite "$file" kwrite; fi
done
