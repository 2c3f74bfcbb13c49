# Nubelo.Notification's messages as a script sees them: a table of bad puts
# run by Wine's cscript, each with the number and the description it must get.
source "$(dirname "$0")/lib.sh"

run script "$WINE" cscript //nologo "$(winpath "$NUBELO_TEST_DIR/notification_errors.vbs")"
while IFS='|' read -r name number description; do
    expect script "$(printf '%s' "$name|$number|$description" | sed 's/[][().*^$+?{}|\\]/\\&/g')" \
        "$name: Err.Number $number, \"$description\""
done <<'TABLE'
Progress=abc|13|Progress takes a whole number; values outside -1 to 100 are clamped
Progress=1E12|6|Progress takes a whole number; values outside -1 to 100 are clamped
Icon=100000|6|Icon takes a whole number from -32768 to 32767; 1 to 9 pick a picture, 99 drops the icon column, other values show the default icon
Theme=dark|13|Theme takes a whole number: 0 classic, 1 system; other values act as 0
Wait soon|13|Wait takes a whole number of milliseconds; a negative one waits without limit
TABLE
expect script 'READ-BACK\|-1\|0\|0' "the bad puts left Progress at -1; Theme 7 and Priority 7 read back 0"
expect script 'SCRIPT-OK' "the script ran to its end"
