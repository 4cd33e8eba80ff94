# shellcheck shell=bash
# A desktop session of its own for the scripts that drive editors from outside, sourced by them:
# a scratch directory ($work) with a clean user in it (no settings, files or dialog history from
# earlier runs), X displays, a window manager and a session bus, all ended when the script exits.
# The sourcing script defines `fail MESSAGE`, and may set $x_patience first: the seconds a
# condition is given before it is given up on (120).

work="$(mktemp -d)"
# What ends with the script: processes, and process groups (a bus and what it started).
pids=()
groups=()
x_session_end() {
    # At once: an editor asked to end with unsaved changes would ask first, and keep its text
    # in an emergency copy once its display is gone.
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    for group in "${groups[@]}"; do kill -KILL -- "-$group" 2>/dev/null || true; done
    # Reaped here, quietly, rather than reported killed as the shell exits.
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap x_session_end EXIT

# Every step waits for what it needs, never for a time: the condition is checked every 0.1 s
# and given up on only after $x_patience seconds, so a busy machine is slow but never wrong.
x_patience="${x_patience:-120}"
wait_for() {
    local deadline=$((SECONDS + x_patience))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

# Starts an X server of the size given (e.g. 1280x900) and waits for it: $x_display names it,
# $x_display_pid is its process. No reset when the last client goes: key settings would go.
x_start_display() {
    local number="$work/display.${#pids[@]}"
    Xvfb -noreset -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$number" 2>>"$work/xvfb.log" &
    x_display_pid=$!
    pids+=("$x_display_pid")
    wait_for test -s "$number" || fail "Xvfb did not start"
    x_display=":$(head -n 1 "$number")"
}

# Starts the window manager on $DISPLAY and waits until it manages it.
x_start_window_manager() {
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' \
        || fail "the window manager did not start"
}

# Starts a session bus of the session's own, as a desktop has: programs that look for one find
# it rather than a bus of whoever runs the script. Whatever it starts ends with it.
x_start_bus() {
    dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus.pid" \
        || fail "no session bus"
    local bus
    bus="$(cat "$work/bus.pid")"
    pids+=("$bus")
    # The bus leads a group of its own once it has forked: the services it started are in it.
    if [ "$(ps -o pgid= -p "$bus" | tr -d ' ')" = "$bus" ]; then groups+=("$bus"); fi
    DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus")"
    export DBUS_SESSION_BUS_ADDRESS
}
