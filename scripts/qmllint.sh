#!/usr/bin/env bash
# Lints the QML module (src/qml) with qmllint-qt6 and the settings of .qmllint.ini, and prints its
# findings. The native names that the screens use (the singleton App, the theme, the UI models and
# mediators with their enums) are declared in the module "Velmor" itself, whose type information
# the build writes, so qmllint checks every use of them. qmllint (Qt 6.4) checks reads of a member
# on its own but writes only in its compiler category (.qmllint.ini turns it on), whose other
# findings say what the QML compiler cannot yet turn into native code, not faults: of those only
# the writes to a member that a declared type does not have (or that cannot be written), and to a
# name that nothing in scope has, are kept; on a plain object or a var the compiler cannot know the
# members, so those are left out too. The compiler reports only the first of these in a function
# or binding, so a write is checked only where nothing before it stops the compiler. One
# more kind of finding is dropped (qmllint's settings silence whole categories only): the note that
# Debian's Qt5Compat.GraphicalEffects package lacks the private types file that its own module
# description names, a fault of the installed module, not of ours.
#   scripts/qmllint.sh [BUILD_DIR] [FILE.qml...]
# BUILD_DIR (default build/test) is a configured and built tree: qmllint reads the module's
# resource lists from it. Exits 1 when a finding remains.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/test}
shift || true
build=$(cd "$build" && pwd)
qmllint=${QMLLINT:-/usr/lib/qt6/bin/qmllint}
qt_qml=$(qtpaths6 --query QT_INSTALL_QML 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/qml)

resources=()
for qrc in "$build"/src/qml/.rcc/*.qrc; do
    resources+=(--resource "$qrc")
done
if [ ${#resources[@]} -eq 0 ]; then
    echo "qmllint.sh: no resource lists in $build/src/qml/.rcc; configure and build $build first" >&2
    exit 2
fi

cd src/qml
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(find . -name '*.qml' | sed 's|^\./||' | sort)
fi
json=$(mktemp)
trap 'rm -f "$json"' EXIT
# The build's module folder (Velmor/, with its qmldir and type information) is found through -I.
"$qmllint" --bare -I "$qt_qml" -I "$build/src/qml" "${resources[@]}" --json "$json" "${files[@]}" >/dev/null 2>&1 || true

python3 - "$json" "$root" "$qt_qml" <<'PY'
import json, os, re, sys
report, root, qt_qml = sys.argv[1], sys.argv[2], os.path.realpath(sys.argv[3])
compiler_note = re.compile(r"(Could not compile (binding for|function) |Functions without type annotations won't be compiled)")
missing_write = re.compile(r'Could not compile (binding for|function) \w+: '
                           r'(Type (conversion to )?(?!(QObject|QVariant|QJSValue) )\S+ (of .* )?'
                           r'does not have a property \w+ for writing|Cannot find name \w+$)')
installed_module = re.compile(r'(Warnings occurred while importing module "Qt5Compat\.GraphicalEffects"'
                              r'|QML types file does not exist: ' + re.escape(qt_qml) + '/Qt5Compat/)')
kept = 0
for entry in json.load(open(report))["files"]:
    path = entry["filename"]
    try:
        text = open(path, encoding="utf-8").read()
    except OSError:
        text = ""
    for w in entry["warnings"]:
        if w["type"] == "info":  # hints, such as imports qmllint cannot see in use
            continue
        if installed_module.match(w["message"]):
            continue
        if compiler_note.match(w["message"]) and not missing_write.match(w["message"]):
            continue
        message = w["message"]
        if message == "Unqualified access" and w.get("charOffset", -1) >= 0:
            message += ' to "%s"' % text[w["charOffset"]:w["charOffset"] + w.get("length", 0)]
        kept += 1
        where = os.path.relpath(path, root)
        print(f'{where}:{w.get("line", 0)}:{w.get("column", 0)}: {w["type"]}: {message}')
if kept:
    print(f"qmllint.sh: {kept} finding(s)", file=sys.stderr)
    sys.exit(1)
PY
