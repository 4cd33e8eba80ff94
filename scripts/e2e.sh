#!/usr/bin/env bash
# End-to-end check of the built program under Xvfb and a window manager, driven by real key
# and mouse events (xdotool): type, save through the real save dialog, check the file's bytes
# and the window title; open a file and save it unchanged; switch autosave on and check that a
# focus loss saves but the unsaved-changes question does not; quit through the question; end
# an editor by SIGTERM and another by taking its display away, their text kept in emergency
# copies; Replace under a memory limit. Then what a screen reader gets over AT-SPI: the
# document's text, caret, character places, typing.
# Installs what it needs, brings the build up to date, prints PASS or FAIL and exits non-zero
# on failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMOR_BUILD_DIR:-$root/build}"
VELMOR_EXTRA_PACKAGES="xdotool openbox x11-utils x11-xserver-utils dbus-daemon at-spi2-core python3-pyatspi qt6-gtk-platformtheme ${VELMOR_EXTRA_PACKAGES:-}" "$root/scripts/install-deps.sh"
"$root/scripts/build.sh" velmor >/dev/null

source "$root/scripts/x-session.sh"

fail() {
    echo "e2e FAIL: $*" >&2
    if [ -s "$work/velmor.log" ]; then sed 's/^/velmor: /' "$work/velmor.log" >&2; fi
    exit 1
}

x_start_display 1280x900
export DISPLAY="$x_display"

# The accented letters typed below get keys of their own before the editor starts: xdotool
# would otherwise give each a spare key for the moment of one press, and on a busy machine the
# editor reads that key after it has been taken back, losing the letter. No key repeats
# either: a key held down while the machine is busy would type its letter again.
xmodmap -e "keycode 250 = eacute Eacute" -e "keycode 251 = egrave Egrave" || fail "xmodmap failed"
xmodmap -pke | grep '^keycode 250 = eacute' >/dev/null || fail "the accented letters got no keys"
xset r off || fail "xset failed"

x_start_window_manager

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
shown_windows() { xdotool search --all --onlyvisible --pid "$velmor" | wc -l; }
more_windows_than() { [ "$(shown_windows)" -gt "$1" ]; }
alive() { kill -0 "$velmor" 2>/dev/null; }
gone() { ! alive; }
inode_is_not() { [ "$(stat -c %i "$1")" != "$2" ]; }
holds() { cmp -s "$1" "$2"; }

# Starts an editor (the command that runs it) and waits until its main window has the focus.
start_editor() {
    "$@" >"$work/velmor.log" 2>&1 &
    velmor=$!
    pids+=("$velmor")
    wait_for has_main_window || fail "the editor ($*) never showed"
    window="$(main_window)"
    xdotool windowactivate --sync "$window"
    wait_for active_is "$window" || fail "the editor ($*) never got the focus"
}

# A click in the middle of the window lands in the text area, after its last line.
click_text() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
}

# The file dialog's name field takes the whole path. A name that the dialog's filter hides
# gets no completion list, which would take the Return key for itself.
answer_file_dialog() {
    wait_for active_is_not "$window" || fail "the file dialog never showed"
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
}

wait_for has_main_window || fail "the main window never showed"
window="$(main_window)"
xdotool windowactivate --sync "$window"
wait_for active_is "$window" || fail "the main window never got the focus"

click_text
xdotool type --delay 40 'Bonjour le monde'
xdotool key Return
xdotool type --delay 40 'été'
wait_for title_is "Sans titre* - Velmor bêta 2" || fail "typing did not mark the document modified: '$(title)'"

# Ctrl+S on an untitled document opens the real save dialog, its name field focused.
target="$work/essai.txt"
xdotool key ctrl+s
answer_file_dialog "$target"
wait_for test -f "$target" || fail "nothing was saved to $target"
printf 'Bonjour le monde\nété\n' >"$work/expected"
wait_for holds "$target" "$work/expected" || fail "the saved bytes differ: $(od -c "$target" | head -n 5)"
wait_for title_is "essai.txt - Velmor bêta 2" || fail "the title does not name the file: '$(title)'"

# A file that ends with a line end comes back byte for byte from Open then Save: its last
# line end is the document's own, not an empty line more.
notes="$work/notes"
printf 'un\ndeux\n' >"$notes"
cp "$notes" "$work/expected"
xdotool key ctrl+o
answer_file_dialog "$notes"
wait_for title_is "notes - Velmor bêta 2" || fail "the file did not open: '$(title)'"
inode="$(stat -c %i "$notes")"
xdotool key ctrl+s
wait_for inode_is_not "$notes" "$inode" || fail "Ctrl+S did not save the opened file"
holds "$notes" "$work/expected" || fail "Open then Save changed the file: $(od -c "$notes" | head -n 5)"

# Autosave on, through the menu and the settings dialog, by keyboard: Alt, the "Fichier" menu,
# up past "Quitter" to "Paramètres...", then the autosave box and "Enregistrer".
windows="$(shown_windows)"
xdotool key alt
xdotool key Down
wait_for more_windows_than "$windows" || fail "the Fichier menu did not open"
xdotool key Up Up Return
wait_for active_title_is "Paramètres" || fail "the settings dialog did not open"
xdotool key Tab space Tab Tab Tab space
wait_for active_is "$window" || fail "the settings dialog did not close"

# A focus loss saves the changed document.
click_text
xdotool type --delay 40 ' trois'
wait_for title_is "notes* - Velmor bêta 2" || fail "typing did not mark the document modified: '$(title)'"
xdotool key ctrl+Tab
printf 'un\ndeux trois\n' >"$work/expected"
wait_for holds "$notes" "$work/expected" || fail "autosave did not save on a focus loss: $(od -c "$notes" | head -n 5)"
wait_for title_is "notes - Velmor bêta 2" || fail "autosave left the document modified: '$(title)'"

# The question takes the focus, but that is no reason to save: Non drops the changes.
click_text
xdotool type --delay 40 ' quatre'
wait_for title_is "notes* - Velmor bêta 2" || fail "typing did not mark the document modified: '$(title)'"
xdotool key ctrl+n
wait_for active_title_is "Enregistrer ?" || fail "Ctrl+N did not ask about the unsaved changes"
holds "$notes" "$work/expected" || fail "autosave wrote the file before the question was answered"
xdotool key n
wait_for title_is "Sans titre - Velmor bêta 2" || fail "Non did not empty the document: '$(title)'"
holds "$notes" "$work/expected" || fail "Non saved the file anyway"

xdotool key ctrl+o
answer_file_dialog "$notes"
wait_for title_is "notes - Velmor bêta 2" || fail "the file did not open again: '$(title)'"
click_text
xdotool type --delay 40 ' cinq'
wait_for title_is "notes* - Velmor bêta 2" || fail "the change did not mark the document modified"

# Closing asks first; Escape answers Annuler and the editor stays.
xdotool key alt+F4
wait_for active_title_is "Enregistrer ?" || fail "closing did not ask about the unsaved changes"
xdotool key Escape
wait_for active_is "$window" || fail "the question did not go away"
alive || fail "Escape on the question closed the editor"
title_is "notes* - Velmor bêta 2" || fail "the title changed after Annuler"
holds "$notes" "$work/expected" || fail "Annuler, or the question's focus, changed the file"

# Closing again and answering Non (its key is n) quits without saving.
xdotool key alt+F4
wait_for active_title_is "Enregistrer ?" || fail "closing again did not ask"
xdotool key n
wait_for gone || fail "the editor did not quit after Non"
status=0
wait "$velmor" || status=$?
[ "$status" -eq 0 ] || fail "the editor exited with status $status: $(cat "$work/velmor.log")"
holds "$notes" "$work/expected" || fail "Non saved the file anyway"

# A signal to end an editor with unsaved changes asks first, as Quitter does; a second one,
# while the question waits, keeps the text in an emergency copy named on standard error.
start_editor "$build/velmor"
click_text
xdotool type --delay 40 'signal'
wait_for title_is "Sans titre* - Velmor bêta 2" || fail "typing did not mark the document modified: '$(title)'"
# What the editor maps, to give the one under a memory limit below room of its own.
mapped_kib="$(awk '/^VmSize:/ { print $2 }' "/proc/$velmor/status")"
kill -TERM "$velmor"
wait_for active_title_is "Enregistrer ?" || fail "SIGTERM did not ask about the unsaved changes"
kill -TERM "$velmor"
wait_for gone || fail "a second SIGTERM did not end the editor"
status=0
wait "$velmor" || status=$?
[ "$status" -eq 143 ] || fail "the editor did not end by SIGTERM: status $status"
copy="$HOME/Sans titre.secours"
printf 'signal\n' >"$work/expected"
holds "$copy" "$work/expected" || fail "no emergency copy of the text: $(ls -la "$HOME")"
grep -qxF "Velmor : le document non enregistré a été écrit dans « $copy »." "$work/velmor.log" \
    || fail "standard error did not name the emergency copy"
rm -f "$copy"

# The display going away takes the editor with it, but not the text: a display of its own.
x_start_display 1024x768
lost_display="$x_display_pid"
second="$x_display"
DISPLAY="$second" "$build/velmor" >"$work/velmor.log" 2>&1 &
velmor=$!
pids+=("$velmor")
lost_window() { DISPLAY="$second" xdotool search --all --onlyvisible --pid "$velmor" --name '^Velmor$' | head -n 1; }
has_lost_window() { [ -n "$(lost_window)" ]; }
lost_title_is() { [ "$(DISPLAY="$second" xdotool getwindowname "$1")" = "$2" ]; }
wait_for has_lost_window || fail "the editor on the second display never showed"
lost="$(lost_window)"
DISPLAY="$second" xdotool windowfocus --sync "$lost"
DISPLAY="$second" xdotool type --delay 40 'perdu'
wait_for lost_title_is "$lost" "Sans titre* - Velmor bêta 2" || fail "typing on the second display did nothing"
kill "$lost_display"
wait_for gone || fail "the editor outlived its display"
printf 'perdu\n' >"$work/expected"
holds "$copy" "$work/expected" || fail "the lost display took the text: $(cat "$work/velmor.log")"
rm -f "$copy"

# Replace in an editor under a memory limit: 64 MB of whole lines open (Open takes up to 8 times
# that), but each "a" made 300 letters would take more than a gigabyte. The error box says so
# and the text stays as it was.
big="$work/gros.txt"
# (yes ends by SIGPIPE once head has its bytes: not part of a pipeline's status.)
head -c $((15 * 4473924)) < <(yes 'abcd efgh ijkl') >"$big"
cp "$big" "$work/expected"
start_editor prlimit --as=$(((mapped_kib + 900 * 1024) * 1024)) "$build/velmor"
xdotool key ctrl+o
answer_file_dialog "$big"
wait_for title_is "gros.txt - Velmor bêta 2" || fail "the big file did not open under the limit: '$(title)'"
xdotool key ctrl+f
wait_for active_title_is "Trouver / Remplacer" || fail "Ctrl+F did not open the Find window"
xdotool key Tab
xdotool type --delay 20 'a'
xdotool key Tab
xdotool type --delay 5 "$(printf 'x%.0s' $(seq 300))"
xdotool key Tab Tab space
wait_for active_title_is "Erreur" || fail "Replace under the memory limit showed no error box"
xdotool key Return
wait_for active_title_is "Trouver / Remplacer" || fail "the error box did not go away"
alive || fail "the editor ended under the memory limit: $(cat "$work/velmor.log")"
title_is "gros.txt - Velmor bêta 2" || fail "the refused Replace changed the document: '$(title)'"
xdotool key alt+F4
wait_for active_is "$window" || fail "the Find window did not close"
inode="$(stat -c %i "$big")"
xdotool key ctrl+s
wait_for inode_is_not "$big" "$inode" || fail "the document did not save after the refused Replace"
holds "$big" "$work/expected" || fail "the saved text is not the text from before the refused Replace"
kill "$velmor"
wait_for gone || fail "the editor under a memory limit did not end"
rm -f "$big"

# What a screen reader gets, over the AT-SPI bus of a session of its own, from a new editor
# with a file open in it.
read_file="$work/lu.txt"
printf 'un \xc3\xa9t\xc3\xa9\ndeux \xe2\x80\xa8 trois\n\nquatre cinq six\n' >"$read_file"
# A line of euro signs (three bytes each) makes the text long enough to be announced cut short.
printf '\xe2\x82\xac%.0s' $(seq 30000) >>"$read_file"
x_start_bus
# In a process group of its own: the bus it starts must end with it.
setsid /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/at-spi.log" 2>&1 &
groups+=($!)
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$build/velmor" >"$work/velmor.log" 2>&1 &
velmor=$!
pids+=("$velmor")
wait_for has_main_window || fail "the second editor's window never showed"
window="$(main_window)"
xdotool windowactivate --sync "$window"
wait_for active_is "$window" || fail "the second editor never got the focus"
xdotool key ctrl+o
answer_file_dialog "$read_file"
wait_for title_is "lu.txt - Velmor bêta 2" || fail "the file for the screen reader did not open: '$(title)'"
/usr/bin/python3 "$root/scripts/e2e-a11y.py" "$read_file" || fail "what a screen reader gets"

# As a desktop's launcher starts it: the entry's command found on PATH, a startup notification
# to end, and GTK's platform theme, which many GNOME and Xfce users set, under the C locale.
entry="$root/packaging/app.velmor.velmor.desktop"
wm_class="$(sed -n 's/^StartupWMClass=//p' "$entry")"
mkdir -p "$work/bin"
ln -s "$build/velmor" "$work/bin/$(sed -n 's/^Exec=//p' "$entry")"
# The root's property change shows that xev listens before the editor starts.
xev -root -event property >"$work/startup.log" 2>&1 &
pids+=($!)
listening() { xprop -root -f _VELMOR_E2E 8s -set _VELMOR_E2E listening && grep -q _VELMOR_E2E "$work/startup.log"; }
wait_for listening || fail "xev did not listen on the root window"
PATH="$work/bin:$PATH" DESKTOP_STARTUP_ID="velmor-e2e_TIME0" QT_QPA_PLATFORMTHEME=gtk3 LC_ALL=C \
    velmor >"$work/velmor.log" 2>&1 &
velmor=$!
pids+=("$velmor")
wait_for has_main_window || fail "the launched editor's window never showed"
window="$(main_window)"
class="$(xprop -id "$window" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')"
[ -n "$wm_class" ] && [ "$class" = "$wm_class" ] \
    || fail "the window's class '$class' is not the launcher entry's StartupWMClass '$wm_class'"
wait_for grep -q _NET_STARTUP_INFO_BEGIN "$work/startup.log" || fail "the startup notification never ended"
xdotool windowactivate --sync "$window"
wait_for active_is "$window" || fail "the launched editor never got the focus"
click_text
xdotool type --delay 40 'lanceur'
xdotool key ctrl+s
wait_for active_title_is "Enregistrer sous" || fail "the save dialog is not Qt's own, titled in French"
xdotool key ctrl+a
xdotool type --delay 20 "$work/lanceur.txt"
xdotool key Return
printf 'lanceur\n' >"$work/expected"
wait_for holds "$work/lanceur.txt" "$work/expected" || fail "the save dialog under GTK's theme did not save"
xdotool key ctrl+o
wait_for active_title_is "Ouvrir" || fail "the open dialog is not Qt's own, titled in French"
xdotool key Escape
wait_for active_is "$window" || fail "the open dialog did not go away"
[ ! -e "$XDG_CONFIG_HOME/QtProject.conf" ] || fail "the file dialogs wrote their history to QtProject.conf"

echo "e2e PASS: typed, saved through the dialog, Open then Save kept the bytes, autosave saved on a focus loss but not over the question, quit through the question, SIGTERM asked and a second one kept the text in an emergency copy, a lost display kept it too, Replace under a memory limit showed the error box and kept the text, a screen reader read the document, its caret and lines, and heard typing, undo, redo and a deletion, and a launched editor matched its launcher entry and kept Qt's own dialogs under GTK's theme"
