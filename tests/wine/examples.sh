# The README's usage examples, as they stand there: each example file must
# appear in the README word for word, and each must run to "AUTOCLOSE" against
# the registered DLL (the command-line ones need no registration), Display's
# and Notification's alike. Each C++ example is also taken from the README's
# text and built with the README's compile lines, word for word, against the
# installed SDK: the 64-bit program runs against the registered DLL, the
# 32-bit one registration-free beside the SDK's x86 files.
source "$(dirname "$0")/lib.sh"
examples=$NUBELO_TEST_DIR/../../docs/examples
readme=$NUBELO_TEST_DIR/../../README.md

# No pointer rests on a notification: its countdown would pause.
xdotool mousemove 0 0

for file in timed.vbs timed.js timed.cpp notification.vbs notification.js notification_events.cpp; do
    if ! python3 - "$readme" "$examples/$file" <<'PY'
import sys
readme, example = (open(p, encoding="utf-8").read() for p in sys.argv[1:3])
sys.exit(0 if example in readme else 1)
PY
    then
        fail "README.md does not show docs/examples/$file as it stands"
    fi
    echo "ok - README.md shows docs/examples/$file"
done

for script in timed.vbs timed.js notification.vbs notification.js; do
    name=${script//./_}
    start "$name" "$WINE" cscript //nologo "$(winpath "$examples/$script")"
    finish "$name" 60
    expect "$name" 'AUTOCLOSE' "the README's $script reports AUTOCLOSE"
done

start cpp "$WINE" "$NUBELO_EXAMPLE_CPP"
finish cpp 60
expect cpp 'AUTOCLOSE' "the README's C++ example reports AUTOCLOSE"

start events "$WINE" "$NUBELO_EXAMPLE_EVENTS"
finish events 60
expect events 'Shown' "the README's C++ event sink hears Shown"
expect events 'Closed AUTOCLOSE' "and Closed(\"AUTOCLOSE\")"
expect events 'Result AUTOCLOSE' "and Wait returns AUTOCLOSE"

# The README's C++ examples and compile lines, from its text.
sdk=$WORK/sdk
install_sdk "$sdk"
if ! python3 - "$readme" "$examples" "$WORK/readme-cpp" <<'PY'
import os, re, sys
readme, examples, out = sys.argv[1:4]
text = open(readme, encoding="utf-8").read()
blocks = re.findall(r"^```cpp\n(.*?)^```$", text, re.S | re.M)
lines = [line for line in text.splitlines()
         if re.match(r"(x86_64|i686)-w64-mingw32-g\+\+ ", line)]
if not blocks or len(lines) != 2:
    sys.exit(f"README.md shows {len(blocks)} C++ examples and {len(lines)} compile lines, not 2")
known = {name: open(os.path.join(examples, name), encoding="utf-8").read()
         for name in os.listdir(examples) if name.endswith(".cpp")}
for block in blocks:
    names = [name for name, source in known.items() if source == block]
    if not names:
        sys.exit("README.md shows a C++ example that is not in docs/examples:\n" + block[:200])
    folder = os.path.join(out, names[0][:-4])
    os.makedirs(folder)
    open(os.path.join(folder, "example.cpp"), "w", encoding="utf-8").write(block)
for line in lines:
    open(os.path.join(out, line.split("-")[0] + ".line"), "w").write(line + "\n")
PY
then
    fail "the README's C++ examples cannot be taken from its text"
fi
for bits in x86_64 i686; do
    grep -qxF -f "$WORK/readme-cpp/$bits.line" "$NUBELO_TEST_DIR/../../docs/bundle/README.md" ||
        fail "the bundle's README does not give the README's $bits compile line"
done
echo "ok - the bundle's README gives the same compile lines"

# The output each example's program prints, by its file in docs/examples.
declare -A cpp_expect=([timed]='AUTOCLOSE' [notification_events]='Result AUTOCLOSE')
for folder in "$WORK"/readme-cpp/*/; do
    name=$(basename "$folder")
    [ -n "${cpp_expect[$name]:-}" ] || fail "no expected output for the README's $name.cpp"
    ln -s "$sdk/include" "$folder/include"
    for bits in x86_64 i686; do
        line=$(cat "$WORK/readme-cpp/$bits.line")
        (cd "$folder" && bash -c "$line") >"$WORK/compile-$name-$bits" 2>&1 ||
            { show "compile-$name-$bits"; fail "the README's $bits compile line does not build $name.cpp"; }
    done
    programs=("$folder"/*.exe)
    [ ${#programs[@]} -eq 2 ] || fail "the README's compile lines made ${#programs[@]} programs, not 2"
    echo "ok - the README's $name.cpp builds with both of its compile lines"
    for program in "${programs[@]}"; do
        if x86_64-w64-mingw32-objdump -f "$program" | grep -q 'file format pei-i386'; then
            [ -d "$sdk/x86" ] || continue
            # Registration-free, beside the SDK's x86 files.
            cp "$sdk/x86/Nubelo.dll" "$sdk/x86/Nubelo.Component.manifest" \
                "$sdk/x86/NubeloNotification.tlb" "$folder/"
            cp "$sdk/x86/nubelo-host.exe.manifest" "$program.manifest"
            bitness=32 loader=/usr/lib/wine/wine
        else
            bitness=64 loader=$WINE
        fi
        run_name=cpp_${name}_$bitness
        start "$run_name" timeout 120 "$loader" "$program"
        finish "$run_name" 120
        expect "$run_name" "${cpp_expect[$name]}" "the $bitness-bit build of the README's $name.cpp prints ${cpp_expect[$name]}"
    done
done

# The command line as the README gives it.
grep -qF 'nubelo-popup --header "Backup finished" --body "All files were copied." --seconds 5 --icon 3' "$readme" ||
    fail "README.md no longer shows the command line that this test runs"
set +e
"$WINE" "$NUBELO_POPUP" --header "Backup finished" --body "All files were copied." \
    --seconds 5 --icon 3 >"$WORK/cli" 2>&1
code=$?
set -e
expect cli 'AUTOCLOSE' "the README's command line prints AUTOCLOSE"
[ "$code" -eq 11 ] || fail "the README's command line exited $code, not 11"
echo "ok - the README's command line exits 11"

# The notification's command line as the README gives it.
grep -qF 'nubelo-popup --header "Disk almost full" --body "C: has 2 GB left." --icon 2 --seconds 3 --button "Clean up" --button "Later"' "$readme" ||
    fail "README.md no longer shows the notification's command line that this test runs"
set +e
"$WINE" "$NUBELO_POPUP" --header "Disk almost full" --body "C: has 2 GB left." --icon 2 \
    --seconds 3 --button "Clean up" --button "Later" >"$WORK/cli-buttons" 2>&1
code=$?
set -e
expect cli-buttons 'AUTOCLOSE' "the README's command line with buttons prints AUTOCLOSE when none is clicked"
[ "$code" -eq 11 ] || fail "the README's command line with buttons exited $code, not 11"
echo "ok - and exits 11"
