#!/usr/bin/env bash
# Checks the network lab itself: addresses and namespaces as documented,
# the command's exit status passed on, teardown after success, failure and a
# killed run, and two runs at once never sharing a name.
set -uo pipefail
LABRUN="$(cd "$(dirname "$0")" && pwd)/labrun.sh"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
check() { if eval "$2"; then echo "ok   - $1"; else echo "FAIL - $1"; failures=$((failures + 1)); fi; }
lab_namespaces() { ip netns list | awk '{print $1}' | grep "^$1-" || true; }

# Layout seen from inside: two networks, two peers each, two addresses per peer.
bash "$LABRUN" --nets 2 --peers 2 --peer-addrs 2 -- bash -c '
    echo "$LAB_ID" > "$0/id"
    ip -br -4 addr show dev lab1 > "$0/prog"
    ip netns exec "$LAB_PEER4_NS" ip -br -4 addr show dev lab0 > "$0/peer4"
    ip netns list | awk "{print \$1}" | grep "^$LAB_ID-" | wc -l > "$0/count"
    echo "$LAB_PEERS $LAB_PEER3_NET $LAB_NET1_BROADCAST $LAB_PEER4_ADDRS" > "$0/vars"' "$WORK"
check "exit 0 on success" "[ $? -eq 0 ]"
id=$(cat "$WORK/id")
check "program address on network 1" "grep -q '198.18.1.1/24' '$WORK/prog'"
check "peer 4 holds 198.18.1.4 and .5" "grep -q '198.18.1.4/24 198.18.1.5/24' '$WORK/peer4'"
check "program, 2 switches, 4 peers" "[ \"\$(cat '$WORK/count')\" = 7 ]"
check "variables" "[ \"\$(cat '$WORK/vars')\" = '4 1 198.18.1.255 198.18.1.4 198.18.1.5' ]"
check "namespaces removed after success" "[ -z \"\$(lab_namespaces '$id')\" ]"

# A failing command: its status comes back and the lab is still removed.
bash "$LABRUN" -- bash -c 'echo "$LAB_ID" > "$0/id"; exit 7' "$WORK"
check "exit status passed on" "[ $? -eq 7 ]"
check "namespaces removed after failure" "[ -z \"\$(lab_namespaces \"\$(cat '$WORK/id')\")\" ]"

# Other prefixes: one lab network may use 172.31.250.0/24; nothing else
# outside 198.18.0.0/15 is accepted.
out=$(bash "$LABRUN" --prefixes 198.19.7,172.31.250 -- bash -c 'echo "$LAB_NETS $LAB_NET0_ADDR $LAB_NET1_BROADCAST $LAB_PEER2_ADDR"')
check "--prefixes sets the networks" "[ \"$out\" = '2 198.19.7.1 172.31.250.255 172.31.250.2' ]"
bash "$LABRUN" --prefixes 10.0.0 -- true 2>/dev/null
check "--prefixes refuses other ranges" "[ $? -ne 0 ]"

# A loopback-only program namespace.
out=$(bash "$LABRUN" --nets 0 -- ip -br -4 addr)
check "--nets 0 gives loopback only" "[ \"\$(echo \"$out\" | awk '{print \$1}' | tr '\n' ' ')\" = 'lo ' ]"

# A peer command runs in its namespace and is stopped at teardown.
bash "$LABRUN" --on-peer 1 "echo \$\$ > $WORK/peer; exec sleep 300" -- bash -c '
    for i in $(seq 50); do [ -s "$0/peer" ] && break; sleep 0.1; done
    echo "$LAB_ID" > "$0/id"' "$WORK"
check "peer command ran" "[ -s '$WORK/peer' ]"
check "peer process stopped" "! grep -qs '^State:[[:space:]]*[RSD]' /proc/\$(cat '$WORK/peer')/status"

# Two runs at once get different names and both work.
bash "$LABRUN" -- bash -c 'echo "$LAB_ID" > "$0/a"; sleep 1' "$WORK" & a=$!
bash "$LABRUN" -- bash -c 'echo "$LAB_ID" > "$0/b"; sleep 1' "$WORK" & b=$!
wait $a; ra=$?; wait $b; rb=$?
check "parallel runs succeed" "[ $ra -eq 0 ] && [ $rb -eq 0 ]"
check "parallel runs have distinct names" "[ \"\$(cat '$WORK/a')\" != \"\$(cat '$WORK/b')\" ]"

# A run killed outright (no trap) is reaped by the next run.
bash "$LABRUN" -- bash -c 'echo $$ > "$0/kpid"; echo "$LAB_ID" > "$0/k"; sleep 60' "$WORK" & k=$!
for i in $(seq 50); do [ -s "$WORK/k" ] && break; sleep 0.1; done
kill -KILL $k; wait $k 2>/dev/null
bash "$LABRUN" -- true
check "killed run reaped by the next run" "[ -z \"\$(lab_namespaces \"\$(cat '$WORK/k')\")\" ]"
gone() { ! grep -qs '^State:[[:space:]]*[RSD]' "/proc/$1/status"; }   # exited or a zombie
check "its processes stopped too" "gone \$(cat '$WORK/kpid')"

# Without root the lab refuses with a clear failure (never a silent skip).
# The unprivileged user runs a copy in a folder it can read and enter, from
# that folder: the checkout itself may sit under a folder it cannot enter
# (a clone in root's home, mode 0700), and that must not change the result.
if command -v setpriv >/dev/null; then
    PUBLIC=$(mktemp -d)
    trap 'rm -rf "$WORK" "$PUBLIC"' EXIT
    install -m 0644 "$LABRUN" "$PUBLIC/labrun.sh"
    chmod 0755 "$PUBLIC"
    msg=$(cd "$PUBLIC" && setpriv --reuid=65534 --regid=65534 --clear-groups bash ./labrun.sh -- true 2>&1)
    rc=$?
    check "non-root run fails with a message" "[ $rc -ne 0 ] && echo \"$msg\" | grep -q 'needs root'"
    check "non-root run is refused for want of root, not of access" "! echo \"$msg\" | grep -q 'Permission denied'"
fi

[ $failures -eq 0 ] && echo "lab self-test passed" || echo "lab self-test: $failures failure(s)"
[ $failures -eq 0 ]
