#!/usr/bin/python3
"""Draws a CSV file written by mqbench (verify, quad, sign or merge) as an SVG or PNG.

    plot.py RESULTS.csv OUT.svg

verify rows: median ticks per verification against the number of variables
n, one line per field, scheme, form and engine, and a second panel with each
form's speed-up over the alternative form (`verify`). quad rows: ticks per
keystream bit against n, one line per engine and L, and each engine's speed-up
over the M4RI path. sign rows: median ticks per key generation, signature and
verification against n, one line per scheme, structure and operation, and the
public-key bytes each structure leaves to store. Needs Debian's python3-matplotlib.
"""
import csv
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def number(text):
    return float(text) if text not in ("", None) else None


def series(rows, key, y_column):
    lines = defaultdict(list)
    for row in rows:
        y = number(row[y_column])
        if y is not None:
            lines[key(row)].append((int(row["n"]), y))
    return {label: sorted(points) for label, points in sorted(lines.items())}


def several_m(rows, base):
    """Whether to draw one line per m: when the rows hold several m and some m
    has points at two n or more (a grid of v and o, where a line then varies v
    alone). A sweep that grows m with n keeps one line per form."""
    ms = {row["m"] for row in rows}
    points = defaultdict(set)
    for row in rows:
        points[(base(row), row["m"])].add(row["n"])
    return len(ms) > 1 and any(len(ns) > 1 for ns in points.values())


def draw(axis, lines, ylabel, title, log=False):
    # One colour per line without its " m=..." part, one line style per m.
    colours, styles = {}, {}
    for label, points in lines.items():
        base, _, m = label.partition(" m=")
        colour = colours.setdefault(base, plt.get_cmap("tab20")(len(colours) % 20))
        style = styles.setdefault(m, ["-", "--", ":", "-."][len(styles) % 4])
        axis.plot([p[0] for p in points], [p[1] for p in points], marker="o", color=colour, linestyle=style,
                  label=label)
    axis.set_xlabel("variables n")
    axis.set_ylabel(ylabel)
    axis.set_title(title)
    if log:
        axis.set_yscale("log")
    axis.grid(True, alpha=0.3)
    if lines:
        axis.legend(fontsize="x-small", ncol=2 if len(lines) > 8 else 1)


def main(argv):
    if argv[1:] == ["--check"]:  # mqbench asks before it measures: matplotlib is imported above
        return 0
    if len(argv) != 3:
        sys.stderr.write("usage: plot.py RESULTS.csv OUT.svg|OUT.png\n")
        return 2
    with open(argv[1], newline="") as handle:
        rows = [row for row in csv.DictReader(handle) if row.get("command") != "command"]
    verify = [row for row in rows if row["command"] == "verify"]
    quad = [row for row in rows if row["command"] == "quad"]
    signing = [row for row in rows if row["command"] == "sign"]
    if not verify and not quad and not signing:
        sys.stderr.write("plot.py: no mqbench rows in %s\n" % argv[1])
        return 1
    panels = (2 if verify else 0) + (2 if quad else 0) + (2 if signing else 0)
    figure, axes = plt.subplots(1, panels, figsize=(7.5 * panels, 6.0), squeeze=False)
    axes = list(axes[0])
    if verify:
        base = lambda r: "GF(%s) %s %s %s" % (r["field"], r["scheme"], r["form"], r["engine"])
        split = several_m(verify, base)
        name = lambda r: base(r) + (" m=%s" % r["m"] if split else "")
        draw(axes.pop(0), series(verify, name, "median_ticks"), "median ticks per verification",
             "Verification", log=True)
        draw(axes.pop(0), series(verify, name, "speedup_vs_alternative"), "speed-up over alternative (verify)",
             "Speed-up over verify")
    if quad:
        name = lambda r: "%s L=%s" % (r["engine"], r["L"])
        draw(axes.pop(0), series(quad, name, "ticks_per_bit"), "median ticks per keystream bit", "QUAD keystream")
        draw(axes.pop(0), series(quad, name, "speedup_vs_alternative"), "speed-up over m4ri",
             "Speed-up over the M4RI path")
    if signing:
        split = several_m(signing, lambda r: "%s %s %s" % (r["scheme"], r["form"], r["operation"]))
        name = lambda r: "%s %s %s%s" % (r["scheme"], r["form"], r["operation"], " m=%s" % r["m"] if split else "")
        draw(axes.pop(0), series(signing, name, "median_ticks"), "median ticks per operation",
             "Key generation, signing, verification", log=True)
        keys = [row for row in signing if row["operation"] == "keygen"]
        name = lambda r: "%s %s%s" % (r["scheme"], r["form"], " m=%s" % r["m"] if split else "")
        draw(axes.pop(0), series(keys, name, "key_bytes"), "public-key bytes to store", "Public key")
    figure.tight_layout()
    figure.savefig(argv[2], format=argv[2].rsplit(".", 1)[-1].lower())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
