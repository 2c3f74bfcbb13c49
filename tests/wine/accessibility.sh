# A popup as assistive technology meets it, from another process.
#   object  role, name, description and children of an untimed popup's
#           accessible object; the close child's default action closes it with
#           EXIT; calls on the object afterwards fail as on a cut-off object
#   timed   a timed popup has only the close child; its default action closes
#           it with EXIT too
#   alert   an out-of-context WinEvent hook hears EVENT_SYSTEM_ALERT from the
#           popup's window once it has slid in
#   buttons a notification of nubelo-popup.exe with two buttons: they are its
#           children after "Close", and the second one's default action
#           closes it with BUTTON2
#   literal a notification's name, description and button read "&" as given
source "$(dirname "$0")/lib.sh"
host=("$WINE" "$NUBELO_POPUP_HOST")
tool=("$WINE" "$NUBELO_ACCESS_TOOL")

# A cut-off object answers CO_E_OBJNOTCONNECTED in its own apartment and
# RPC_E_DISCONNECTED through a proxy; Wine 8 answers a call through a proxy
# whose stub has been disconnected with RPC_S_UNKNOWN_IF. Not among them: the
# server process gone (RPC_S_SERVER_UNAVAILABLE), which the lingering host
# rules out.
CUT_OFF='0x800401FD|0x80010108|0x800706B5'

case $1 in
object)
    # The host stays up after its popup has gone, so that the calls meet a
    # live process whose object has been cut off.
    start host "${host[@]}" --header "Backup finished" --body "All files && folders were copied." --time 0 \
        --linger-until "$(winpath "$WORK/done")"
    run access "${tool[@]}" read 60 Close
    touch "$WORK/done"
    finish host 60
    expect access 'ROLE=8' "the popup's role is ROLE_SYSTEM_ALERT"
    expect access 'NAME=Backup finished' "its name is the header"
    expect access 'DESCRIPTION=All files & folders were copied.' "its description is the body as it shows"
    expect access 'CHILDREN=2' "an untimed popup has two children"
    expect access 'CHILD1=Close ROLE=43 ACTION=Press' "the first child is the close image, a push button"
    expect access 'CHILD2=OK ROLE=43 ACTION=Press' "the second child is the OK image, a push button"
    expect access 'PRESSED hr=0x00000000' "the close child's default action succeeds"
    expect host 'CLOSEDBY=EXIT' "the close child's default action closes the popup as its click does"
    for call in NAME CHILDCOUNT ROLE ACTION; do
        expect access "AFTER-$call=($CUT_OFF)" "$call on the object after the popup has gone fails as disconnected"
    done
    expect access 'RELEASED' "the client lets go of the object without harm"
    expect host 'LINGERED' "the popup's process lived through the calls"
    ;;
timed)
    start host "${host[@]}" --header "Timed" --body "Closes by itself" --time 60
    run access "${tool[@]}" read 60 Close
    expect access 'CHILDREN=1' "a timed popup has the close child only"
    expect access 'CHILD1=Close ROLE=43 ACTION=Press' "the child is the close image"
    finish host 60
    expect host 'CLOSEDBY=EXIT' "the close child's default action closes the timed popup with EXIT"
    ;;
alert)
    start alert "${tool[@]}" alert 60
    wait_line alert 'READY' 60
    start host "${host[@]}" --header "Announced" --body "Screen readers hear this" --time 2
    finish alert 60
    finish host 60
    expect alert 'ALERT-FROM-POPUP=1' "a hook in another process hears EVENT_SYSTEM_ALERT from the popup"
    expect alert 'ALERT-OBJECT=CLIENT' "the alert names the popup's client object"
    expect alert 'SETTLED-AT-ALERT=1' "the alert comes once the popup has slid in"
    expect host 'CLOSEDBY=AUTOCLOSE' "the announced popup lives its life as before"
    ;;
buttons)
    start popup bash -c '"$@"; echo "EXIT=$?"' - "$WINE" "$NUBELO_POPUP" --header "Update ready" \
        --body "Restart now?" --button "&Restart" --button "Later"
    run access "${tool[@]}" read 60 Later
    finish popup 60
    expect access 'ROLE=8' "a notification's role is ROLE_SYSTEM_ALERT too"
    expect access 'NAME=Update ready' "its name is the header"
    expect access 'CHILDREN=3' "Close and its two buttons are its children"
    expect access 'CHILD1=Close ROLE=43 ACTION=Press' "the close image comes first"
    expect access 'CHILD2=&Restart ROLE=43 ACTION=Press' "then the first button, named by its caption exactly"
    expect access 'CHILD3=Later ROLE=43 ACTION=Press' "then the second"
    expect popup 'BUTTON2' "the second button's default action closes it with BUTTON2"
    expect popup 'EXIT=22' "and nubelo-popup exits with 22"
    ;;
literal)
    # A notification reads its texts exactly as given: no "&" is an access key.
    start popup bash -c '"$@"; echo "EXIT=$?"' - "$WINE" "$NUBELO_POPUP" --header "R&D & QA" \
        --body "Tom & Jerry && friends" --button "&Retry"
    run access "${tool[@]}" read 60 "&Retry"
    finish popup 60
    expect access 'NAME=R&D & QA' "its name is the header exactly as given"
    expect access 'DESCRIPTION=Tom & Jerry && friends' "its description is the body exactly as given"
    expect access 'CHILD2=&Retry ROLE=43 ACTION=Press' "its button is named by its caption exactly"
    expect popup 'BUTTON1' "the button named \"&Retry\" is the first"
    ;;
*)
    fail "unknown case $1"
    ;;
esac
