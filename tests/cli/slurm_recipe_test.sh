#!/usr/bin/env bash
# The README's Slurm recipe, for real: a one-node cluster started here (munged,
# slurmctld and slurmd with a configuration made for the test, no cgroups), the
# file list split into pieces, one array task per piece running
#   crovanta-batch --null --files-from PIECE --keep-going --jobs CPUS
# submitted with sbatch --wait. The task whose piece holds a damaged picture
# fails in sacct while the others complete; once the picture is mended, that
# task alone is run again, and the result tree then equals, byte for byte,
# that of one plain run.
# There is no accounting database: sacct --completion reads the job completion
# log (jobcomp/filetxt), which names each array task by a job id of its own.
# Everything runs in a sandbox of namespaces that ends with the test
# (recipe_sandbox.sh): the daemons listen only there, and none outlives it.
#   slurm_recipe_test.sh CROVANTA_BATCH SAMPLE_BMP
# Exits 77 (skipped, with the reason) where the cluster cannot be started.
set -euo pipefail
# shellcheck source=recipe_sandbox.sh
source "$(dirname "$0")/recipe_sandbox.sh"

run_in_sandbox CROVANTA_SLURM_SANDBOX "to start slurmd and munged" \
  munged slurmctld slurmd sbatch sacct sinfo ip unshare timeout split -- "$@"

# From here on: inside the sandbox, as its first process; the daemons end
# with it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
options=(--top 3 --left 5 --width 150)

# Slurm resolves even numeric addresses with AI_ADDRCONFIG, which needs an
# address beside loopback: a link that leads nowhere gives it one.
hostname crovanta-node
ip link set lo up
ip link add crov-node type veth peer name crov-none
ip addr add 198.18.40.1/32 dev crov-node
ip link set crov-node up

mkdir -p "$work/munge" "$work/state" "$work/spool"
chmod 700 "$work/munge"
head -c 1024 /dev/urandom > "$work/munge/key"
chmod 600 "$work/munge/key"
munged --force --origin=127.0.0.1 --key-file="$work/munge/key" --socket="$work/munge/socket" \
  --pid-file="$work/munge/pid" --log-file="$work/munge/log" --seed-file="$work/munge/seed" ||
  skip "munged does not start: $(tail -3 "$work/munge/log" 2> /dev/null)"

export SLURM_CONF=$work/slurm.conf
cat > "$SLURM_CONF" <<EOF
ClusterName=crovanta
SlurmctldHost=crovanta-node(127.0.0.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$work/jobcomp.log
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
NodeName=crovanta-node NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=main Nodes=crovanta-node Default=YES MaxTime=10 State=UP
EOF
slurmctld -f "$SLURM_CONF" || skip "slurmctld does not start: $(tail -3 "$work/slurmctld.log")"
slurmd -f "$SLURM_CONF" -N crovanta-node || skip "slurmd does not start: $(tail -3 "$work/slurmd.log")"
for _ in $(seq 150); do
  [ "$(sinfo -h -o %T 2> /dev/null)" = idle ] && break
  sleep 0.2
done
[ "$(sinfo -h -o %T 2> /dev/null)" = idle ] ||
  skip "the node does not come up: $(tail -3 "$work/slurmd.log" "$work/slurmctld.log")"

# The tree, in one folder a damaged picture; the plain run gets it whole.
make_recipe_tree
find "$work/plain" -name 'new files' -prune -o -type f -print0 |
  "$batch" --null --files-from - "${options[@]}" --keep-going

# The recipe: the list in pieces of 80 names, one array task each.
mkdir "$work/pieces"
cd "$work"
find "$work/tree" -name 'new files' -prune -o -type f -print0 > photos.list
split -t '\0' -l 80 -d -a 4 photos.list pieces/
count=$(find pieces -type f | wc -l)
cat > crovanta-piece.sh <<EOF
#!/bin/sh
#SBATCH --job-name=crovanta
#SBATCH --cpus-per-task=2
#SBATCH --output=pieces/%a.log
exec "$batch" --null --files-from "pieces/\$(printf %04d "\$SLURM_ARRAY_TASK_ID")" \\
  --keep-going --jobs "\$SLURM_CPUS_PER_TASK" ${options[*]}
EOF
status=0
job=$(timeout 90 sbatch --parsable --wait --array=0-$((count - 1)) crovanta-piece.sh) || status=$?
[ "$status" -eq 1 ] || fail "sbatch --wait ended with $status, not 1 for the damaged piece"

# sacct: one failed task (exit 1: a file was not written), the others complete.
sacct --completion -n -P -o JobID,State,ExitCode > states 2> sacct.err
[ "$(grep -c . states)" -eq "$count" ] || { cat states sacct.err; fail "sacct lists no $count tasks"; }
failedId=$(awk -F'|' '$2 == "FAILED" && $3 == "1:0" { print $1 }' states)
[ "$(grep -c . <<< "$failedId")" -eq 1 ] || { cat states; fail "not exactly one task failed"; }
[ "$(grep -c '|COMPLETED|0:0$' states)" -eq "$((count - 1))" ] || { cat states; fail "not every other task completed"; }
task=$(sed -n "s/^JobId=$failedId .*ArrayJobId=$job ArrayTaskId=\([0-9]*\) .*/\1/p" jobcomp.log)
piece=pieces/$(printf %04d "$task")
grep -qz 'damaged.bmp$' "$piece" || fail "task $task failed, but its piece holds no damaged picture"
grep -q 'damaged.bmp' "pieces/$task.log" || fail "task $task's log does not name the damaged picture"

# Mended, the failed task alone runs again.
mend "$work/tree"
timeout 60 sbatch --wait --array="$task" crovanta-piece.sh > /dev/null || fail "the task run again failed"
diff -r "$work/plain" "$work/tree" || fail "the trees differ"
echo "$count array tasks, task $task failed for its damaged picture and completed once it was mended"
