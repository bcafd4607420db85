"""Checks a merged sweep against the same grid run in one piece.

usage: check_sweep.py MERGED.csv WHOLE.csv SHARDS

Every configuration of the grid is in MERGED once, in order; each row agrees
with WHOLE's row of that configuration in every column that does not depend
on timing or on which shard measured it; and the rows come from all SHARDS
shards. Prints one line and exits 0 when all holds, else names what differs
and exits 1.
"""

import csv
import sys

# Columns that hold measured times, or that the shard sets.
VARYING = {
    "median_ticks", "q1_ticks", "q3_ticks", "min_ticks", "ticks_per_op", "ticks_per_bit",
    "speedup_vs_alternative", "expanding_median_ticks", "setup_ticks", "shard", "tsc_hz",
}


def rows_of(path):
    with open(path, newline="") as file:
        return list(csv.DictReader(file))


def problems(merged, whole, shards):
    if not whole:
        yield "the run in one piece has no rows"
        return
    configs = int(whole[0]["configs"])
    if len(merged) != configs or len(whole) != configs:
        yield f"{len(merged)} merged rows and {len(whole)} whole rows for a grid of {configs} configurations"
        return
    for index, (part, one) in enumerate(zip(merged, whole)):
        if part["config"] != str(index):
            yield f"row {index + 1} of the merged file is configuration {part['config']}, not {index}"
        for column in one:
            if column not in VARYING and part.get(column) != one[column]:
                yield f"configuration {index}: {column} is {part.get(column)!r} merged, {one[column]!r} whole"
    seen = {row["shard"] for row in merged}
    expected = {f"{i}/{shards}" for i in range(1, shards + 1)}
    if seen != expected:
        yield f"the rows come from the shards {sorted(seen)}, not {sorted(expected)}"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[2])
    merged, whole, shards = rows_of(sys.argv[1]), rows_of(sys.argv[2]), int(sys.argv[3])
    found = list(problems(merged, whole, shards))
    for problem in found[:20]:
        print(f"check_sweep: {problem}", file=sys.stderr)
    if found:
        sys.exit(1)
    print(f"check_sweep: {len(merged)} configurations from {shards} shards agree with the run in one piece")


if __name__ == "__main__":
    main()
