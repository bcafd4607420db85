#!/bin/bash
# One shard of an mqbench sweep, run as one task of a Slurm job array; the
# array's tasks 1..N are the sweep's N shards. From the checkout:
#
#   sbatch --array=1-64 --export=ALL,SEED=42 mqbench/sweep.sh
#   sbatch --array=1-8 --export=ALL,SEED=7,SWEEP=sweeps/gf31 mqbench/sweep.sh \
#       verify --field 31 --scheme uov --v 40:120:8 --o 20:60:8
#   build/bin/mqbench merge sweep-JOBID/part-*.csv --csv sweep.csv --plot sweep.svg
#
# Arguments: the mqbench subcommand and its grid (default: the GF(256) and
# GF(31) UOV grid below); --seed, --shard and --csv are added here.
# Environment (sbatch --export=ALL,NAME=VALUE,...):
#   SEED     the sweep's seed, the same for every shard (required)
#   SWEEP    the sweep's folder, one per sweep (default sweep-JOBID, below the
#            folder sbatch was run in); shard i writes SWEEP/part-i.csv
#   MQBENCH  the program (default build/bin/mqbench below that folder)
#
#SBATCH --job-name=mqbench-sweep
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --output=slurm-%A_%a.out
set -euo pipefail

refuse() {
    echo "sweep.sh: $*" >&2
    exit 2
}

task=${SLURM_ARRAY_TASK_ID:-}
[ -n "$task" ] || refuse "runs as a task of a job array: sbatch --array=1-N mqbench/sweep.sh"
[ -n "${SEED:-}" ] || refuse "no seed: pass the sweep's seed with sbatch --export=ALL,SEED=N"
# The shards are 1..N: an array from 0, with a step or with gaps would leave
# some unrun and merge would find them missing.
first=${SLURM_ARRAY_TASK_MIN:-} last=${SLURM_ARRAY_TASK_MAX:-} count=${SLURM_ARRAY_TASK_COUNT:-}
[ "$first" = 1 ] && [ "$count" = "$last" ] ||
    refuse "the array must be 1-N, one task a shard (this one has $count tasks from $first to $last)"

folder=${SLURM_SUBMIT_DIR:-.}
sweep=${SWEEP:-sweep-${SLURM_ARRAY_JOB_ID:?}}
[ "${sweep:0:1}" = / ] || sweep=$folder/$sweep
mqbench=${MQBENCH:-$folder/build/bin/mqbench}
[ -x "$mqbench" ] || refuse "no program $mqbench: build it (./mqkit build) or name it with --export=ALL,MQBENCH=PATH"

[ $# -gt 0 ] || set -- verify --field 256,31 --scheme uov --v 40:120:8 --o 20:60:8
mkdir -p "$sweep"
exec "$mqbench" "$@" --seed "$SEED" --shard "$task/$last" --csv "$sweep/part-$task.csv"
