#!/usr/bin/env bash
# Runs one command inside a private network lab and tears the lab down again.
#
#   tests/lab/labrun.sh [options] [--] <command> [args...]
#
# The lab is a set of network namespaces that exist only while the command
# runs. The command runs in the "program" namespace; every peer namespace is
# joined to it through a switch namespace per network (a bridge), with veth
# pairs whose both ends live inside lab namespaces. The root namespace's
# interfaces and routes are never touched.
#
#   network n (0-based):  198.18.n.0/24 (or the n-th of --prefixes)
#     program             198.18.n.1   interface "lab<n>" in the program namespace
#     peers               198.18.n.2 and up, interface "lab0" in each peer namespace
#
# Options:
#   --nets N          networks (program interfaces), default 1; 0 leaves the
#                     program namespace with loopback only and no peers
#   --prefixes LIST   the networks' first three octets, comma-separated, in
#                     place of 198.18.<n> (sets --nets): each in 198.18.0.0/15,
#                     or 172.31.250 for addresses the system must accept as
#                     new device addresses, e.g. --prefixes 198.18.0,172.31.250
#   --peers N         peer namespaces per network, default 1
#   --peer-addrs N    addresses per peer, default 1 (consecutive host numbers)
#   --on-peer I CMD   start shell command CMD in peer I (1-based) before the
#                     command runs; it is stopped at teardown (repeatable)
#   --timeout S       stop the command after S seconds (default 300)
#
# The command sees these variables (peers numbered 1.. across all networks):
#   LAB_ID  LAB_DIR  LAB_PROG_NS  LAB_NETS  LAB_PREFIX_LEN (24)
#   LAB_NET<n>_ADDR  LAB_NET<n>_IFACE  LAB_NET<n>_BROADCAST  LAB_NET<n>_NETMASK
#   LAB_PROG_ADDR LAB_PROG_IFACE  (network 0, empty with --nets 0)
#   LAB_PEERS (count)  LAB_PEER<i>_NS  LAB_PEER<i>_ADDR  LAB_PEER<i>_ADDRS
#   LAB_PEER<i>_IFACE  LAB_PEER<i>_NET
# A peer command is run with `ip netns exec "$LAB_PEER1_NS" <cmd>`.
#
# Exit status: the command's, or 1 when the lab cannot be built (for example
# without root): a lab test never passes by skipping.
set -uo pipefail

LAB_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
readonly LAB_DIR
readonly NAME_PREFIX="slvlab"
readonly ADDR_PREFIX="198.18"
readonly PREFIX_LEN=24
readonly NETMASK="255.255.255.0"

nets=1
peers_per_net=1
addrs_per_peer=1
timeout_s=300
peer_cmds=()
prefixes=()

die() { echo "labrun: $*" >&2; exit 1; }

while [ $# -gt 0 ]; do
    case "$1" in
        --nets) nets="${2:?}"; shift 2 ;;
        --prefixes) IFS=',' read -r -a prefixes <<< "${2:?}"; nets=${#prefixes[@]}; shift 2 ;;
        --peers) peers_per_net="${2:?}"; shift 2 ;;
        --peer-addrs) addrs_per_peer="${2:?}"; shift 2 ;;
        --on-peer) peer_cmds+=("${2:?}" "${3:?}"); shift 3 ;;
        --timeout) timeout_s="${2:?}"; shift 2 ;;
        --) shift; break ;;
        -*) die "unknown option $1" ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || die "no command given (usage: labrun.sh [options] [--] <command> [args...])"
[[ "$nets" =~ ^[0-9]+$ && "$nets" -le 200 ]] || die "--nets must be 0..200"
[[ "$peers_per_net" =~ ^[0-9]+$ && "$addrs_per_peer" =~ ^[1-9][0-9]*$ ]] || die "bad --peers/--peer-addrs"
[ $((1 + peers_per_net * addrs_per_peer)) -le 254 ] || die "too many peer addresses for one /24"

for p in "${prefixes[@]}"; do
    [[ "$p" =~ ^198\.1[89]\.([0-9]{1,3})$ && ${BASH_REMATCH[1]} -le 255 ]] || [ "$p" = "172.31.250" ] \
        || die "--prefixes: $p is outside 198.18.0.0/15 and 172.31.250.0/24"
done
net_prefix() { if [ ${#prefixes[@]} -gt 0 ]; then echo "${prefixes[$1]}"; else echo "${ADDR_PREFIX}.$1"; fi; }

[ "$(id -u)" -eq 0 ] || die "FAILED: the network lab needs root (ip netns); run the tests as root (./test.sh does)"
command -v ip >/dev/null || die "FAILED: 'ip' (iproute2) is missing"

kill_ns_processes() {
    local pid
    for pid in $(ip netns pids "$1" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
}

# Namespaces left behind by a run that was killed (SIGKILL skips the trap) are
# removed when their owner process is gone. Names carry the owner's PID.
reap_stale() {
    local ns pid
    for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep "^${NAME_PREFIX}-" || true); do
        pid="${ns#"${NAME_PREFIX}"-}"; pid="${pid%%-*}"
        if [[ "$pid" =~ ^[0-9]+$ ]] && ! grep -qs labrun "/proc/$pid/cmdline"; then
            kill_ns_processes "$ns"
            ip netns del "$ns" 2>/dev/null || true
        fi
    done
}

LAB_ID="${NAME_PREFIX}-$$-$(od -An -N3 -tx1 /dev/urandom | tr -d ' \n')"
created_ns=()
peer_pids=()

teardown() {
    local pid ns
    for pid in "${peer_pids[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${peer_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    for ns in "${created_ns[@]}"; do
        # Anything still running inside a namespace would keep it alive.
        kill_ns_processes "$ns"
        ip netns del "$ns" 2>/dev/null || true
    done
}
trap teardown EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

add_ns() {
    ip netns add "$1" || die "FAILED: cannot create network namespace $1"
    created_ns+=("$1")
    ip -n "$1" link set lo up || die "FAILED: cannot bring up lo in $1"
    # Peers (a TFTP stand-in on port 69, for example) may bind low ports
    # without extra privileges inside the lab.
    ip netns exec "$1" sysctl -qw net.ipv4.ip_unprivileged_port_start=0 || die "FAILED: sysctl in $1"
}

reap_stale

PROG_NS="${LAB_ID}-prog"
add_ns "$PROG_NS"
export LAB_ID LAB_DIR LAB_PROG_NS="$PROG_NS" LAB_NETS="$nets" LAB_PREFIX_LEN="$PREFIX_LEN"
export LAB_PROG_ADDR="" LAB_PROG_IFACE=""

peer_index=0
for ((n = 0; n < nets; n++)); do
    sw="${LAB_ID}-sw${n}"
    add_ns "$sw"
    ip -n "$sw" link add br0 type bridge || die "FAILED: bridge in $sw"
    ip -n "$sw" link set br0 type bridge mcast_snooping 0 stp_state 0 || true
    ip -n "$sw" link set br0 up

    iface="lab${n}"
    prefix="$(net_prefix "$n")"
    addr="${prefix}.1"
    ip -n "$sw" link add "p0" type veth peer name "$iface" netns "$PROG_NS" || die "FAILED: veth for $PROG_NS"
    ip -n "$sw" link set p0 master br0 up
    ip -n "$PROG_NS" addr add "${addr}/${PREFIX_LEN}" brd + dev "$iface"
    ip -n "$PROG_NS" link set "$iface" up
    export "LAB_NET${n}_ADDR=$addr" "LAB_NET${n}_IFACE=$iface" \
           "LAB_NET${n}_BROADCAST=${prefix}.255" "LAB_NET${n}_NETMASK=$NETMASK"
    if [ "$n" -eq 0 ]; then
        LAB_PROG_ADDR="$addr"; LAB_PROG_IFACE="$iface"
        ip -n "$PROG_NS" route add 224.0.0.0/4 dev "$iface"
    fi

    for ((k = 0; k < peers_per_net; k++)); do
        peer_index=$((peer_index + 1))
        pns="${LAB_ID}-peer${peer_index}"
        add_ns "$pns"
        ip -n "$sw" link add "p$((k + 1))" type veth peer name lab0 netns "$pns" || die "FAILED: veth for $pns"
        ip -n "$sw" link set "p$((k + 1))" master br0 up
        addrs=()
        for ((j = 0; j < addrs_per_peer; j++)); do
            a="${prefix}.$((2 + k * addrs_per_peer + j))"
            ip -n "$pns" addr add "${a}/${PREFIX_LEN}" brd + dev lab0
            addrs+=("$a")
        done
        ip -n "$pns" link set lab0 up
        ip -n "$pns" route add 224.0.0.0/4 dev lab0
        export "LAB_PEER${peer_index}_NS=$pns" "LAB_PEER${peer_index}_ADDR=${addrs[0]}" \
               "LAB_PEER${peer_index}_ADDRS=${addrs[*]}" "LAB_PEER${peer_index}_IFACE=lab0" \
               "LAB_PEER${peer_index}_NET=$n"
    done
done
export LAB_PEERS="$peer_index"

# veth carriers come up asynchronously; wait (bounded) until every program
# interface reports it, so the program under test sees running interfaces.
for ((n = 0; n < nets; n++)); do
    for _ in $(seq 1 200); do
        ip -n "$PROG_NS" -o link show "lab${n}" | grep -q "LOWER_UP" && break
        sleep 0.1
    done
done

for ((i = 0; i < ${#peer_cmds[@]}; i += 2)); do
    idx="${peer_cmds[i]}"; cmd="${peer_cmds[i + 1]}"
    var="LAB_PEER${idx}_NS"
    [ -n "${!var:-}" ] || die "--on-peer $idx: no such peer"
    setsid ip netns exec "${!var}" sh -c "$cmd" &
    peer_pids+=("$!")
done

ip netns exec "$PROG_NS" timeout --kill-after=5 "$timeout_s" "$@"
exit $?
