# nubelo-popup.exe, the command-line host: it waits for its notification,
# prints the result and exits with that result's code; --help explains the codes;
# a bad option or value gives one line on stderr and the usage code, and
# shows no popup; Unicode arguments arrive whole.
source "$(dirname "$0")/lib.sh"
popup=("$WINE" "$NUBELO_POPUP")
tool=("$WINE" "$NUBELO_WINDOW_TOOL")
# Wine turns the command line into UTF-16 by the locale's character set.
export LC_ALL=C.UTF-8
# No pointer may rest where the popups stand: a timed notification's
# countdown would pause under it.
xdotool mousemove 0 0

# cli NAME ARGS...: runs nubelo-popup in the background; its output, then
# EXIT=<its exit code>, go to $WORK/NAME.
cli() {
    local name=$1
    shift
    start "$name" bash -c '"$@"; echo "EXIT=$?"' - "${popup[@]}" "$@"
}

cli help --help
finish help 60
expect help 'Usage: nubelo-popup \[options\]' "--help shows the usage"
for pair in OKCLICK:10 AUTOCLOSE:11 EXIT:12 CLICK:13 EVICTED:14 BUTTON1:21; do
    expect help " *${pair%%:*} +${pair##*:} .*" "--help gives ${pair%%:*}'s exit code, ${pair##*:}"
done
expect help 'EXIT=0' "--help exits with 0"

# Modal, timed: it returns by itself.
cli timed --header 'Ünïcødé ☃ 漢字' --body 'Timed, modal' --seconds 1
finish timed 60
expect timed 'AUTOCLOSE' "a timed popup prints AUTOCLOSE"
expect timed 'EXIT=11' "and exits with 11"

# Modeless, untimed: the host still waits, until another process closes it.
cli modeless --header 'Modeless' --body 'Closed from outside' --modeless
run close "${tool[@]}" close 60
finish modeless 60
expect modeless 'EVICTED' "an untimed popup closed from outside prints EVICTED"
expect modeless 'EXIT=14' "and exits with 14"

# An empty text is enough for an empty popup, untimed, which waits for OK.
cli empty --body ''
run close-empty "${tool[@]}" close 60
finish empty 60
expect empty 'EVICTED' "--body '' alone shows an empty popup, which waits until closed"
expect empty 'EXIT=14' "and exits with 14"

# An icon file that does not load is no error: the popup shows --icon's picture.
cli iconfile --header 'Icon file' --body 'Missing' --seconds 1 --icon 3 \
    --icon-file 'C:\no\such\icon.ico' --no-pause-on-hover --wait-for-room
finish iconfile 60
expect iconfile 'AUTOCLOSE' "a missing --icon-file still shows the popup, which closes by itself"
expect iconfile 'EXIT=11' "and exits with 11"

# The manners: high priority, a sound that is a folder (silent), the system's
# colours: the popup shows and lives as any other.
cli manners --header 'Manners' --body 'High, silent, system colours' --seconds 1 \
    --priority high --sound "$(winpath "$WORK")" --theme=system
finish manners 60
expect manners 'AUTOCLOSE' "a popup with --priority, --sound and --theme closes by itself"
expect manners 'EXIT=11' "and exits with 11"

# A real click on the close image.
cli clicked --header 'Close image' --body 'Clicked by the test'
run point "${tool[@]}" exit-point 60
read -r x y < <(tr -d '\r' <"$WORK/point")
xdotool mousemove "$x" "$y"
xdotool click 1
# Parked out of the column: a notification shown under the pointer later
# would hold its countdown while the pointer rests on it.
xdotool mousemove 0 0
finish clicked 60
expect clicked 'EXIT' "a popup closed by its close image prints EXIT"
expect clicked 'EXIT=12' "and exits with 12"

# Each of these would otherwise show an untimed modal popup, which stays
# until someone closes it: a prompt exit with the usage code and nothing on
# stdout means none was shown.
bad_cases=(
    "no options were given \\(--help lists the options\\)"
    "unknown option '--bogus'|--header|Bad|--bogus"
    "--seconds takes a whole number from 0 to .*, not '-1'|--seconds|-1"
    "--seconds takes a whole number from 0 to .*, not '1.5'|--seconds=1.5"
    "--transparency takes a whole number from 0 to 100, not '101'|--transparency|101"
    "--icon takes a whole number from 0 to 9, not 'ü☃漢'|--icon|ü☃漢"
    "--width needs a value|--header|Bad|--width"
    "at most 3 --button options|--button|A|--button|B|--button=C|--button|D"
    "--button needs a caption|--button="
    "unexpected argument 'stray'|stray"
    "--priority takes normal or high, not 'urgent'|--priority|urgent"
    "--theme takes classic or system, not 'dark'|--theme=dark"
)
for case in "${bad_cases[@]}"; do
    IFS='|' read -r -a fields <<<"$case"
    message=${fields[0]}
    given=${fields[*]:1}
    given=${given:-no options}
    status=0
    timeout 60 "${popup[@]}" "${fields[@]:1}" >"$WORK/bad.out" 2>"$WORK/bad.err" || status=$?
    [ "$status" -eq 2 ] || fail "'$given' exited with $status, expected 2"
    [ ! -s "$WORK/bad.out" ] || fail "'$given' printed on stdout: $(cat "$WORK/bad.out")"
    [ "$(tr -d '\r' <"$WORK/bad.err" | wc -l)" -eq 1 ] ||
        fail "'$given' printed more than one line on stderr: $(cat "$WORK/bad.err")"
    tr -d '\r' <"$WORK/bad.err" | grep -qE "^nubelo-popup: $message" ||
        fail "'$given' said '$(cat "$WORK/bad.err")', expected '$message'"
    echo "ok - '$given' exits with 2 and says: $message"
done
run gone "${tool[@]}" wait-gone 10
echo "ok - no popup is left on the screen"
