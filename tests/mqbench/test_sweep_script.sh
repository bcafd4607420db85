#!/bin/bash
# mqbench/sweep.sh without Slurm: the variables a job array's task has, set
# by hand. The refusals (no array, no seed, an array that is not 1-N, no
# program), the parts it writes into its sweep's folder, and their merge.
# (./mqkit slurm runs the same script under a real Slurm.)
# usage: test_sweep_script.sh SWEEP_SH MQBENCH
set -uo pipefail
script=$1 mqbench=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0 passed=0

fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# expect NAME STATUS MESSAGE [VAR=VALUE...]: runs the script as a task with
# those variables; its status and standard error must be STATUS and MESSAGE.
expect() {
    local name=$1 status=$2 message=$3 got
    shift 3
    got=$(cd "$scratch" && env -i PATH="$PATH" "$@" "$script" verify --v 8,10 --o 4 --reps 5 2>&1 >/dev/null)
    local code=$?
    if [ "$code" != "$status" ] || [ "$got" != "$message" ]; then
        fail "$name: status $code (expected $status), said: $got (expected: $message)"
    else
        passed=$((passed + 1))
    fi
}

task=(SLURM_ARRAY_JOB_ID=77 SLURM_SUBMIT_DIR="$scratch" MQBENCH="$mqbench")
expect "no array" 2 "sweep.sh: runs as a task of a job array: sbatch --array=1-N mqbench/sweep.sh" \
    SEED=5 "${task[@]}"
expect "no seed" 2 "sweep.sh: no seed: pass the sweep's seed with sbatch --export=ALL,SEED=N" \
    SLURM_ARRAY_TASK_ID=1 SLURM_ARRAY_TASK_MIN=1 SLURM_ARRAY_TASK_MAX=2 SLURM_ARRAY_TASK_COUNT=2 "${task[@]}"
expect "array from 0" 2 "sweep.sh: the array must be 1-N, one task a shard (this one has 64 tasks from 0 to 63)" \
    SEED=5 SLURM_ARRAY_TASK_ID=0 SLURM_ARRAY_TASK_MIN=0 SLURM_ARRAY_TASK_MAX=63 SLURM_ARRAY_TASK_COUNT=64 "${task[@]}"
expect "array with a step" 2 "sweep.sh: the array must be 1-N, one task a shard (this one has 4 tasks from 1 to 7)" \
    SEED=5 SLURM_ARRAY_TASK_ID=3 SLURM_ARRAY_TASK_MIN=1 SLURM_ARRAY_TASK_MAX=7 SLURM_ARRAY_TASK_COUNT=4 "${task[@]}"
expect "no program" 2 "sweep.sh: no program $scratch/build/bin/mqbench: build it (./mqkit build) or name it with --export=ALL,MQBENCH=PATH" \
    SEED=5 SLURM_ARRAY_TASK_ID=1 SLURM_ARRAY_TASK_MIN=1 SLURM_ARRAY_TASK_MAX=1 SLURM_ARRAY_TASK_COUNT=1 \
    SLURM_ARRAY_JOB_ID=77 SLURM_SUBMIT_DIR="$scratch"
[ -e "$scratch/sweep-77" ] && fail "a refused task made its sweep's folder"

# Both tasks of a two-task array: the parts land in sweep-JOBID and merge.
for i in 1 2; do
    expect "task $i" 0 "" SEED=5 SLURM_ARRAY_TASK_ID=$i SLURM_ARRAY_TASK_MIN=1 SLURM_ARRAY_TASK_MAX=2 \
        SLURM_ARRAY_TASK_COUNT=2 "${task[@]}"
done
for i in 1 2; do
    part="$scratch/sweep-77/part-$i.csv"
    if [ ! -f "$part" ]; then
        fail "no $part"
    elif ! grep -q ",5,[0-9]*,[0-9]*,$i/2," "$part"; then
        fail "$part has no row of seed 5 and shard $i/2: $(tail -n 1 "$part")"
    fi
done
merged=$("$mqbench" merge "$scratch"/sweep-77/part-*.csv --csv "$scratch/merged.csv" 2>&1) ||
    fail "merge refused the parts: $merged"
# A SWEEP of its own, relative to the folder sbatch ran in.
expect "named sweep" 0 "" SEED=5 SWEEP=sweeps/mine SLURM_ARRAY_TASK_ID=1 SLURM_ARRAY_TASK_MIN=1 \
    SLURM_ARRAY_TASK_MAX=1 SLURM_ARRAY_TASK_COUNT=1 "${task[@]}"
[ -f "$scratch/sweeps/mine/part-1.csv" ] || fail "no sweeps/mine/part-1.csv"

# What sbatch demands of a batch script, and the lines it reads.
[ "$(head -n 1 "$script")" = "#!/bin/bash" ] || fail "the script does not start with #!/bin/bash"
grep -q '^#SBATCH --job-name=' "$script" || fail "the script has no #SBATCH lines"

echo "sweep.sh: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
