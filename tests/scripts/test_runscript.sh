#!/usr/bin/env bash
# run.sh and scripts/setup.sh keep standard output for the program's records:
# `./run.sh <command> > file` must hold only what the program printed.
#
# The real scripts run in a copy of the tree's top with stand-ins for the
# heavy tools they call, each of which prints on standard output as the real
# one does: dpkg-query reports every package missing, sudo and apt-get print
# install lines, cmake prints configure and ninja lines, and the built
# console program prints two records and its arguments.
#   test_runscript.sh <source folder>
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

tree=$work/tree
stubs=$work/stubs
mkdir -p "$tree/scripts" "$stubs"
cp "$source_dir/run.sh" "$tree/run.sh"
cp "$source_dir/scripts/setup.sh" "$tree/scripts/setup.sh"

stub() {
    printf '#!/usr/bin/env bash\n%s\n' "$2" > "$stubs/$1"
    chmod +x "$stubs/$1"
}
stub dpkg-query 'exit 1'
stub sudo '"$@"'
stub apt-get 'echo "Reading package lists... Done"; echo "Setting up $*"'
stub nproc 'echo 2'
stub cmake 'if [ "$1" = --build ]; then
    echo "[1/2] Building CXX object cli/main.cpp.o"; echo "[2/2] Linking CXX executable cli/VyrexCli"
    mkdir -p "$2/cli"
    printf "#!/usr/bin/env bash\necho \"serial,name\"\necho \"00100001,\$*\"\n" > "$2/cli/VyrexCli"
    chmod +x "$2/cli/VyrexCli"
else
    echo "-- The CXX compiler identification is GNU 12.2.0"; echo "-- Build files have been written to: $4"
fi'

export PATH=$stubs:$PATH
BUILD_DIR=$work/build "$tree/run.sh" scan --format csv > "$work/out.csv" 2> "$work/err.txt"
status=$?
[ "$status" -eq 0 ] || fail "run.sh ended with $status: $(cat "$work/err.txt")"
expected=$'serial,name\n00100001,scan --format csv'
[ "$(cat "$work/out.csv")" = "$expected" ] || fail "standard output holds more than the records: $(cat "$work/out.csv")"
grep -q 'Installing missing packages' "$work/err.txt" || fail "set-up lines missing from standard error"
grep -q 'Setting up' "$work/err.txt" || fail "apt-get lines missing from standard error"
grep -q 'Build files have been written' "$work/err.txt" || fail "configure lines missing from standard error"
grep -q 'Linking CXX executable' "$work/err.txt" || fail "build lines missing from standard error"

# setup.sh alone prints nothing on standard output either.
"$tree/scripts/setup.sh" > "$work/setup.txt" 2> "$work/setup-err.txt" || fail "setup.sh failed"
[ ! -s "$work/setup.txt" ] || fail "setup.sh wrote on standard output: $(cat "$work/setup.txt")"
grep -q 'Installing missing packages' "$work/setup-err.txt" || fail "setup.sh lines missing from standard error"

# No program built: the note goes to standard error, standard output stays empty.
stub cmake 'true'
BUILD_DIR=$work/empty "$tree/run.sh" scan > "$work/none.txt" 2> "$work/none-err.txt"
[ ! -s "$work/none.txt" ] || fail "a note on standard output: $(cat "$work/none.txt")"
grep -q 'no program exists yet' "$work/none-err.txt" || fail "no note on standard error"

echo "PASS: run.sh and setup.sh leave standard output to the program's records"
