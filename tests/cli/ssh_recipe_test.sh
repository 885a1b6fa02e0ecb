#!/usr/bin/env bash
# The README's recipe over ssh, for real: two machines made on this one, alpha
# and beta, each in namespaces of its own (network, host name, process ids,
# mounts) with its own sshd on a key made here. Both see the picture tree under
# the same path through a FUSE mount of it, a shared folder without nameless
# files as NFS or SMB are, and GNU parallel spreads the pieces over them and
# this machine.
#  1. The result tree equals, byte for byte, that of one plain run, and the job
#     log shows pieces on every machine.
#  2. alpha is lost halfway (its sshd and everything it runs killed): --retries
#     redoes its pieces elsewhere, every result is whole, parallel's status
#     counts only the pieces that failed for their files; after the damaged file
#     is mended, --resume-failed redoes just those pieces.
#  3. alpha and beta write into one folder at once: neither removes the other's
#     result in progress, both finish, every result whole.
# Everything runs in a sandbox of namespaces that ends with the test
# (recipe_sandbox.sh).
#   ssh_recipe_test.sh CROVANTA_BATCH SAMPLE_BMP
# Exits 77 (skipped, with the reason) where the sandbox cannot be made.
set -euo pipefail
# shellcheck source=recipe_sandbox.sh
source "$(dirname "$0")/recipe_sandbox.sh"

[ -c /dev/fuse ] || skip "there is no /dev/fuse for the shared folder"
run_in_sandbox CROVANTA_SSH_SANDBOX "for network namespaces and sshd" \
  /usr/sbin/sshd ssh ssh-keygen bindfs parallel ip unshare timeout -- "$@"

# One machine, run as the first process of its own namespaces: it waits for
# its end of the link, mounts the shared tree over itself and runs sshd.
if [ "${3:-}" = --host ]; then
  work=$4 name=$5 address=$6 port=$7
  hostname "$name"
  mount -t tmpfs tmpfs /run
  mkdir -m 755 /run/sshd
  # Bash reads root's ~/.bashrc for every command sshd runs; what it does there
  # (a version manager's rehash under a lock, say) is this machine's, and a
  # session cut off by the lost-machine phase could leave it stuck for the
  # sessions after it. The hosts' sessions start from a clean shell.
  rootHome=$(getent passwd root | cut -d: -f6)
  if [ -f "$rootHome/.bashrc" ]; then mount --bind /dev/null "$rootHome/.bashrc"; fi
  for _ in $(seq 100); do ip link show eth0 > /dev/null 2>&1 && break; sleep 0.1; done
  ip link set lo up
  ip addr add "$address/30" dev eth0
  ip link set eth0 up
  bindfs "$work/shared" "$work/shared"
  /usr/sbin/sshd -D -e -f "$work/sshd_config" -o "Port=$port" -o "ListenAddress=$address" \
    2> "$work/$name-sshd.log" &
  wait
  exit 0
fi

# From here on: inside the sandbox, as its first process.
work=$(mktemp -d)
export HOME=$work/home
mkdir -p "$HOME" "$work/shared"
declare -A hostPid
cleanUp() {
  for pid in "${hostPid[@]}"; do kill -KILL "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanUp EXIT
options=(--top 3 --left 5 --width 150 --keep-going)

ip link set lo up
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/user_key"
cp "$work/user_key.pub" "$work/authorized_keys"
cat > "$work/sshd_config" <<EOF
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PidFile none
MaxStartups 100
MaxSessions 100
EOF
cat > "$work/ssh_config" <<EOF
Host alpha
  HostName 198.18.33.2
  Port 2201
Host beta
  HostName 198.18.34.2
  Port 2202
Host *
  User root
  IdentityFile $work/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $work/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 5
  ServerAliveInterval 2
  ServerAliveCountMax 3
  LogLevel ERROR
EOF
hostKey=$(cut -d' ' -f1,2 "$work/host_key.pub")
printf '[198.18.33.2]:2201 %s\n[198.18.34.2]:2202 %s\n' "$hostKey" "$hostKey" > "$work/known_hosts"
ssh=(ssh -F "$work/ssh_config")
# parallel's ssh, noting each try of a piece: "start PIECE MACHINE" and
# "end PIECE MACHINE STATUS".
cat > "$work/ssh" <<EOF
#!/bin/bash
echo "start \$PARALLEL_SEQ \$1" >> "$work/tries"
# While alpha is about to be lost, its tries linger before they connect, so
# that one is surely under way when it goes.
if [ "\$1" = alpha ] && [ -e "$work/alpha-lingers" ]; then sleep 1; fi
status=0
ssh -F "$work/ssh_config" "\$@" || status=\$?
echo "end \$PARALLEL_SEQ \$1 \$status" >> "$work/tries"
exit \$status
EOF
chmod +x "$work/ssh"

# Machine number n is reached at 198.18.(32+n).2 over a link of its own.
startHost() {
  local name=$1 number=$2
  unshare --net --pid --mount --uts --fork --kill-child --mount-proc --propagation private \
    bash "$script" "$batch" "$sample" --host "$work" "$name" "198.18.$((32 + number)).2" "220$number" &
  hostPid[$name]=$!
  local link=crov-$name
  for _ in $(seq 50); do  # until it is in a network of its own
    [ "$(readlink "/proc/${hostPid[$name]}/ns/net")" != "$(readlink /proc/self/ns/net)" ] && break
    sleep 0.05
  done
  for _ in $(seq 50); do
    ip link add "$link" type veth peer name eth0 netns "${hostPid[$name]}" 2> /dev/null && break
    sleep 0.1
  done
  ip addr add "198.18.$((32 + number)).1/30" dev "$link"
  ip link set "$link" up
  for _ in $(seq 100); do
    timeout 10 "${ssh[@]}" "$name" true 2> /dev/null && return 0
    sleep 0.1
  done
  cat "$work/$name-sshd.log"
  fail "$name's sshd does not answer"
}
startHost alpha 1
startHost beta 2
[ "$(timeout 10 "${ssh[@]}" alpha hostname)" = alpha ] || fail "ssh alpha reached another machine"

# The picture tree, in one folder a damaged file and a file of another kind,
# so that pieces fail too; the plain run has the damaged file mended.
make_recipe_tree
echo notes | tee "$work/tree/folder 7/notes.txt" > "$work/plain/folder 7/notes.txt"

status=0
find "$work/plain" -name 'new files' -prune -o -type f -print0 |
  "$batch" --null --files-from - "${options[@]}" 2> "$work/plain.err" || status=$?
[ "$status" -eq 1 ] || { cat "$work/plain.err"; fail "the plain run ended with $status, not 1"; }

# The recipe: the list kept in a file, so that --resume-failed cuts the same
# pieces again.
recipe() {  # TREE JOBLOG SSHLOGINS [parallel options...]
  local tree=$1 joblog=$2 logins=$3
  shift 3
  [ -e "$tree.list" ] || find "$tree" -name 'new files' -prune -o -type f -print0 > "$tree.list"
  parallel --pipe --recend '\0' -N 10 --joblog "$joblog" --retries 3 --sshlogin "$logins" \
    --ssh "$work/ssh" "$@" \
    "$batch" --null --files-from - "${options[@]}" < "$tree.list" 2> "$joblog.err"
}
# Job log columns: Seq Host Starttime JobRuntime Send Receive Exitval Signal Command
lastTries() { awk 'NR > 1 { last[$1] = $0 } END { for (seq in last) print last[seq] }' "$1"; }
sameAsPlain() {  # TREE: every result equals the plain run's, leftovers aside
  diff -r -x '.crovanta-*.part' "$work/plain" "$1" > "$work/diff" ||
    { head -20 "$work/diff"; fail "$1 differs from the plain run"; }
}
pieces=$(( ($(tr -cd '\0' < <(find "$work/tree" -type f -print0) | wc -c) + 9) / 10 ))

echo "== 1. the recipe over alpha, beta and this machine"
cp -r "$work/tree" "$work/shared/spread"
status=0
recipe "$work/shared/spread" "$work/spread.log" 2/alpha,2/beta,2/: || status=$?
failed=$(lastTries "$work/spread.log" | awk '$7 != 0' | wc -l)
[ "$(lastTries "$work/spread.log" | wc -l)" -eq "$pieces" ] || fail "not all $pieces pieces ran"
[ "$failed" -ge 1 ] || fail "no piece failed for its files"
[ "$status" -eq "$failed" ] || fail "parallel ended with $status for $failed failed pieces"
lastTries "$work/spread.log" | awk '$7 != 0 && $7 != 1 { exit 1 }' || fail "a piece ended neither with 0 nor 1"
for host in alpha beta :; do
  awk -v host="$host" 'NR > 1 && $2 == host' "$work/spread.log" | grep -q . || fail "no piece ran on $host"
done
mend "$work/shared/spread"
tries=$(wc -l < "$work/spread.log")
status=0
recipe "$work/shared/spread" "$work/spread.log" 2/alpha,2/beta,2/: --resume-failed || status=$?
[ "$status" -eq 1 ] || fail "--resume-failed ended with $status; only the piece of notes.txt should fail"
[ "$(wc -l < "$work/spread.log")" -eq "$((tries + failed))" ] || fail "--resume-failed ran other pieces than the failed"
sameAsPlain "$work/shared/spread"
[ -z "$(find "$work/shared/spread" -name '.crovanta-*')" ] || fail "temporary files were left"
echo "$pieces pieces over 3 machines, $failed failing for their files, then redone once mended"

echo "== 2. alpha lost halfway"
cp -r "$work/tree" "$work/shared/lost"
: > "$work/tries"
recipe "$work/shared/lost" "$work/lost.log" 1/alpha,1/beta,1/: &
run=$!
# alpha's first piece is done and a later one under way (started, not ended)
# when alpha is lost.
for _ in $(seq 300); do
  awk 'NR > 1 && $2 == "alpha"' "$work/lost.log" 2> /dev/null | grep -q . && break
  sleep 0.1
done
touch "$work/alpha-lingers"
for _ in $(seq 500); do
  awk '$3 == "alpha" { open[$2] = ($1 == "start") } END { for (p in open) if (open[p]) found = 1; exit !found }' \
    "$work/tries" && break
  sleep 0.02
done
echo killed >> "$work/tries"
kill -KILL "${hostPid[alpha]}"
wait "${hostPid[alpha]}" 2> /dev/null || true
status=0
wait "$run" || status=$?
# The piece alpha had under way failed with ssh's 255 and was redone on
# another machine; the job log holds each piece's last try, and parallel's
# status counts the pieces whose last try failed: for their files, or on
# alpha after their tries elsewhere.
lostPieces=$(awk '$1 == "killed" { killed = 1 }
                  $1 == "start" && $3 == "alpha" && !killed { under_way[$2] = 1 }
                  $1 == "end" && $3 == "alpha" && $4 == 255 && killed && under_way[$2] { print $2 }' "$work/tries")
[ -n "$lostPieces" ] || { cat "$work/tries"; fail "alpha had no piece under way when it was lost"; }
for piece in $lostPieces; do
  lastTries "$work/lost.log" | awk -v piece="$piece" '$1 == piece && $2 != "alpha" && $7 <= 1 { found = 1 }
                                                       END { exit !found }' ||
    { cat "$work/lost.log"; fail "piece $piece, lost with alpha, was not redone elsewhere"; }
done
failed=$(lastTries "$work/lost.log" | awk '$7 != 0' | wc -l)
[ "$(lastTries "$work/lost.log" | wc -l)" -eq "$pieces" ] || fail "not all $pieces pieces ran"
[ "$status" -eq "$failed" ] || fail "parallel ended with $status for $failed failed pieces"
lastTries "$work/lost.log" | awk '$7 != 0 && $7 != 1 && !($7 == 255 && $2 == "alpha") { exit 1 }' ||
  { cat "$work/lost.log"; fail "a piece failed on a machine that was not lost"; }
mend "$work/shared/lost"
status=0
recipe "$work/shared/lost" "$work/lost.log" 1/beta,1/: --resume-failed || status=$?
[ "$status" -eq 1 ] || fail "--resume-failed ended with $status; only the piece of notes.txt should fail"
sameAsPlain "$work/shared/lost"
# What alpha had in flight stays, as the hidden files of one machine: no
# other machine may take them for its own.
leftovers=$(find "$work/shared/lost" -name '.crovanta-*.part' -printf '%f\n')
[ "$(cut -d- -f2 <<< "$leftovers" | sort -u | grep -c .)" -le 1 ] ||
  fail "temporary files of several machines were left: $leftovers"
echo "piece $lostPieces lost with alpha and redone elsewhere; $(grep -c . <<< "$leftovers") of its temporary files left"

echo "== 3. two machines write into one folder at once"
startHost alpha 1  # alpha again, after its loss
mkdir -p "$work/shared/both" "$work/plainboth"
for i in 1 2 3; do
  "$batch" --width 5000 --out-dir "$work/shared/both" "$work/made/bmp/photo-$((4 * i)).bmp"
  mv "$work/shared/both/photo-$((4 * i)).bmp" "$work/shared/both/large-$i.bmp"
done
for made in "$work"/made/{bmp,png,jpg}/*; do
  cp "$made" "$work/shared/both/small-$(basename "$(dirname "$made")")-$(basename "$made")"
done
cp -r "$work/shared/both/." "$work/plainboth"
"$batch" --format png "$work"/plainboth/*
results="$work/shared/both/new files"
timeout 60 "${ssh[@]}" beta "$batch" --format png "$work"/shared/both/large-*.bmp 2> "$work/beta.err" &
beta=$!
for _ in $(seq 200); do
  [ -n "$(find "$results" -name '.crovanta-*.part' 2> /dev/null)" ] && break
  sleep 0.05
done
[ -n "$(find "$results" -name '.crovanta-*.part' 2> /dev/null)" ] || fail "beta made no temporary file"
status=0
timeout 60 "${ssh[@]}" alpha "$batch" --format png "$work"/shared/both/small-* 2> "$work/alpha.err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/alpha.err"; fail "alpha's run ended with $status"; }
kill -0 "$beta" 2> /dev/null || fail "beta ended before alpha's run: the runs did not overlap"
status=0
wait "$beta" || status=$?
[ "$status" -eq 0 ] || { cat "$work/beta.err"; fail "beta's run ended with $status"; }
diff -r "$work/plainboth" "$work/shared/both" || fail "the shared folder differs from one plain run"
echo "alpha wrote $(find "$results" -name 'small-*' | wc -l) results while beta wrote its 3 large ones"
