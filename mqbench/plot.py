#!/usr/bin/python3
"""Draws a CSV file written by mqbench (verify, quad, sign or merge) as an SVG or PNG.

    plot.py RESULTS.csv OUT.svg [FORMAT]

FORMAT (svg or png) is taken from OUT's extension when not given.

verify rows: median ticks per verification against the number of variables
n, one line per field, scheme, form and engine, and a second panel with each
form's speed-up over the alternative form (`verify`); when seeded keys were
measured, one more panel per engine: public-key bytes against ticks per
verification, one point per form and size (a seeded key twice: after its
set-up, filled, and expanding its seed at every verification, hollow). quad rows: ticks per
keystream bit against n, one line per engine and L, and each engine's speed-up
over the M4RI path, against the state bits n. sign rows: median ticks per key generation, signature and
verification against n, one line per scheme, structure and operation, and the
public-key bytes each structure leaves to store (the standard UOV's rows of
--variant likewise, by format: classic, pkc, pkc-skc; GF(16) lines apart
when both fields are there). Needs Debian's python3-matplotlib (for
/usr/bin/python3, which another python3 without matplotlib hands the run to).
"""
import csv
import math
import os
import sys
from collections import defaultdict

SYSTEM_PYTHON = "/usr/bin/python3"

try:
    import matplotlib
except ImportError:
    # Another python3 first on PATH (a virtual environment, a user's build):
    # the system's, which Debian's python3-matplotlib serves, draws instead.
    if os.access(SYSTEM_PYTHON, os.X_OK) and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
    sys.stderr.write("plot.py: needs matplotlib (Debian's python3-matplotlib, for %s); %s has none\n"
                     % (SYSTEM_PYTHON, sys.executable))
    sys.exit(1)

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


# One colour per key form, the same in every plot (the cipher's engines
# likewise; the marker is drawn by the key-size panels). What else tells lines
# apart (engine, operation, field, m, L) is the line style with the marker:
# every pair differs before any repeats.
FORM_STYLE = {
    "standard": ("tab:blue", "s"),
    "alternative": ("tab:orange", "o"),
    "plain": ("tab:brown", "P"),
    "cyclic": ("tab:green", "^"),
    "lrs-geometric": ("tab:red", "D"),
    "lrs": ("tab:red", "D"),
    "lrs-recurrence": ("tab:purple", "v"),
    "m4ri": ("tab:gray", "s"),
    "avx512": ("tab:red", "D"),
    "avx2": ("tab:blue", "^"),
    "portable": ("tab:green", "o"),
    "gfni512": ("tab:red", "D"),
    "gfni256": ("tab:purple", "v"),
    "table": ("black", "x"),
    "seeded-aes128ctr": ("tab:olive", "p"),
    "seeded-shake256": ("tab:pink", "h"),
    "cyclic-seeded-aes128ctr": ("tab:cyan", "*"),
    "cyclic-seeded-shake256": ("tab:purple", "X"),
    "classic": ("tab:gray", "o"),
    "pkc": ("black", "s"),
    "pkc-skc": ("tab:pink", "^"),
}
STYLES = ["-", "--", ":", "-."]
MARKERS = ["o", "s", "^", "D", "v", "P", "X", "*", "<", ">", "h", "p"]
PALETTE = ["tab:blue", "tab:orange", "tab:green", "tab:red", "tab:purple", "tab:brown", "tab:pink", "tab:gray",
           "tab:olive", "tab:cyan", "black"]


def line_style(index):
    """The index-th (line style, marker): the first 48 pairs all differ."""
    return STYLES[index % len(STYLES)], MARKERS[(index // len(STYLES)) % len(MARKERS)]


def colours(words):
    """word -> colour: FORM_STYLE's where two words of a panel do not share it."""
    chosen, used = {}, set()
    for word in words:
        colour = FORM_STYLE.get(word, (None, None))[0]
        if colour is None or colour in used:
            colour = next((c for c in PALETTE if c not in used), "black")
        chosen[word] = colour
        used.add(colour)
    return chosen


def short(value):
    """1500 -> 1.5k, 2000000 -> 2M: tick labels that stay short."""
    for factor, suffix in ((1e9, "G"), (1e6, "M"), (1e3, "k")):
        if abs(value) >= factor:
            return ("%.3g" % (value / factor)) + suffix
    return "%.3g" % value


def round_inside(low, high):
    """The value between low and high with the fewest significant digits."""
    for digits in range(1, 8):
        step = 10.0 ** (math.floor(math.log10(high)) - digits + 1)
        value = math.ceil(low / step - 1e-9) * step
        if value <= high * (1 + 1e-9):
            return value
    return math.sqrt(low * high)


# A line counts as labelled when a labelled tick lies within its values
# widened by this factor each way.
NEAR = 1.1


def log_ticks(ranges):
    """Labelled ticks for lines spanning `ranges` ((low, high) each): 1, 2
    and 5 times a power of ten over all of them, and a round value inside
    every line's span that none of those reaches."""
    low, high = min(r[0] for r in ranges), max(r[1] for r in ranges)
    ticks = [m * 10.0 ** e for e in range(math.floor(math.log10(low)), math.ceil(math.log10(high)) + 1)
             for m in (1, 2, 5) if low <= m * 10.0 ** e <= high]
    for line_low, line_high in sorted(ranges):
        if not any(line_low / NEAR <= t <= line_high * NEAR for t in ticks):
            ticks.append(round_inside(line_low, line_high))
    return sorted(ticks)


def log_axis(axis, which="y"):
    from matplotlib.ticker import FixedLocator, FuncFormatter, NullFormatter, NullLocator

    getattr(axis, "set_%sscale" % which)("log")
    scale = axis.yaxis if which == "y" else axis.xaxis
    ranges = []
    for line in axis.lines:
        values = [v for v in (line.get_ydata() if which == "y" else line.get_xdata())
                  if v is not None and not math.isnan(v) and v > 0]
        if values:
            ranges.append((min(values), max(values)))
    if ranges:
        scale.set_major_locator(FixedLocator(log_ticks(ranges)))
    scale.set_major_formatter(FuncFormatter(lambda y, _: short(y)))
    scale.set_minor_locator(NullLocator())
    scale.set_minor_formatter(NullFormatter())


def size_label(row):
    if row["scheme"] == "uov":
        return "UOV(%s,%s)" % (row["v"], row["o"])
    return "Rainbow(%s,%s,%s)" % (row["v1"], row["o1"], row["o2"])


SIZE_MARKERS = ["o", "s", "^", "D", "v", "P", "X", "*"]


def draw_bytes(axis, rows, engine):
    """Public-key bytes against ticks per verification, one point per form and
    size: the colour tells the form, the marker the size; a seeded key also
    hollow at its expanding cost."""
    from matplotlib.lines import Line2D

    sizes = sorted({size_label(row) for row in rows}, key=lambda label: min(
        int(row["n"]) for row in rows if size_label(row) == label))
    marker_of = {label: SIZE_MARKERS[i % len(SIZE_MARKERS)] for i, label in enumerate(sizes)}
    forms = []
    for row in rows:
        colour, _ = FORM_STYLE.get(row["form"], ("tab:cyan", "*"))
        marker = marker_of[size_label(row)]
        x = number(row["key_bytes"])
        axis.plot([x], [number(row["median_ticks"])], marker=marker, color=colour, linestyle="none", markersize=8)
        expanding = number(row.get("expanding_median_ticks"))
        if expanding is not None:
            axis.plot([x], [expanding], marker=marker, markerfacecolor="none", markeredgecolor=colour,
                      linestyle="none", markersize=8)
        if row["form"] not in forms:
            forms.append(row["form"])
    handles = [Line2D([], [], color=FORM_STYLE.get(f, ("tab:cyan", "*"))[0], marker="o", linestyle="none", label=f)
               for f in forms]
    handles += [Line2D([], [], color="gray", marker=marker_of[label], linestyle="none", label=label) for label in sizes]
    handles.append(Line2D([], [], color="gray", marker="o", markerfacecolor="none", linestyle="none",
                          label="hollow: seed expanded at every verification"))
    axis.set_xlabel("public-key bytes (log scale)")
    axis.set_ylabel("median ticks per verification (TSC ticks, log scale)")
    axis.set_title("Public-key bytes and verification ticks, %s" % engine)
    log_axis(axis, "x")
    log_axis(axis, "y")
    axis.grid(True, which="major", alpha=0.3)
    axis.legend(handles=handles, fontsize="x-small", loc="upper left", bbox_to_anchor=(1.01, 1.0),
                borderaxespad=0.0)
    axis.tick_params(axis="x", labelrotation=45)


def draw(axis, lines, xlabel, ylabel, title, key, log=False):
    """lines: label -> points; key(label) -> (the word that picks the colour,
    the rest that picks line style and marker). The legend names each colour
    and each style once, beside the panel."""
    from matplotlib.lines import Line2D

    words, rests = [], []
    for label in lines:
        word, rest = key(label)
        if word not in words:
            words.append(word)
        if rest not in rests:
            rests.append(rest)
    colour_of = colours(words)
    style_of = {rest: line_style(i) for i, rest in enumerate(rests)}
    for label, points in lines.items():
        word, rest = key(label)
        style, marker = style_of[rest]
        axis.plot([p[0] for p in points], [p[1] for p in points], marker=marker, color=colour_of[word],
                  linestyle=style, label=label, markersize=5)
    axis.set_xlabel(xlabel)
    axis.set_ylabel(ylabel)
    axis.set_title(title)
    if log:
        log_axis(axis)
    axis.grid(True, which="major", alpha=0.3)
    if lines:
        handles = [Line2D([], [], color=colour_of[w], linewidth=4, label=w) for w in words]
        if len(rests) > 1 or rests[0]:
            handles += [Line2D([], [], color="dimgray", linestyle=style_of[r][0], marker=style_of[r][1],
                               label=r or "(the others)") for r in rests]
        # Beside the panel, never over the lines.
        axis.legend(handles=handles, fontsize="x-small", loc="upper left", bbox_to_anchor=(1.01, 1.0),
                    borderaxespad=0.0, ncol=2 if len(handles) > 20 else 1)


def figure_of(rows):
    """The figure of mqbench's rows; None when none is of a subcommand drawn."""
    verify = [row for row in rows if row["command"] == "verify"]
    quad = [row for row in rows if row["command"] == "quad"]
    signing = [row for row in rows if row["command"] == "sign"]
    if not verify and not quad and not signing:
        return None
    seeded = any(row.get("setup_ticks") for row in verify)
    engines = sorted({row["engine"] for row in verify if row.get("setup_ticks")}) if seeded else []
    panels = (2 if verify else 0) + (2 if quad else 0) + (2 if signing else 0)
    if engines:
        # The key-size panels below, one per engine, each row laid out alone.
        columns = max(panels, len(engines))
        figure = plt.figure(figsize=(10.0 * columns, 11.0), layout="constrained")
        top, bottom = figure.subfigures(2, 1)
        axes = list(top.subplots(1, panels, squeeze=False)[0])
        byte_axes = list(bottom.subplots(1, len(engines), squeeze=False)[0])
    else:
        figure, axes = plt.subplots(1, panels, figsize=(7.0 * panels, 5.0), squeeze=False)
        axes = list(axes[0])
    if verify:
        fields = lambda r: "GF(%s) %s" % (r["field"], r["scheme"])
        base = lambda r: "%s %s %s" % (fields(r), r["form"], r["engine"])
        split = several_m(verify, base)
        name = lambda r: base(r) + (" m=%s" % r["m"] if split else "")
        form_of = lambda label: (label.split()[2], " ".join(label.split()[:2] + label.split()[3:]))
        draw(axes.pop(0), series(verify, name, "median_ticks"), "variables n",
             "median ticks per verification (TSC ticks, log scale)", "Verification", form_of, log=True)
        draw(axes.pop(0), series(verify, name, "speedup_vs_alternative"), "variables n",
             "speed-up over the alternative form (x)", "Speed-up over the alternative form", form_of)
        for engine in engines:
            draw_bytes(byte_axes.pop(0), [row for row in verify if row["engine"] == engine], engine)
    if quad:
        name = lambda r: "%s L=%s" % (r["engine"], r["L"])
        engine_of = lambda label: (label.split()[0], label.split()[1])
        draw(axes.pop(0), series(quad, name, "ticks_per_bit"), "state bits n",
             "median ticks per keystream bit (TSC ticks, log scale)", "QUAD keystream", engine_of, log=True)
        draw(axes.pop(0), series(quad, name, "speedup_vs_alternative"), "state bits n",
             "speed-up over m4ri (x, log scale)", "Speed-up over the M4RI path", engine_of, log=True)
    if signing:
        split = several_m(signing, lambda r: "%s %s %s" % (r["scheme"], r["form"], r["operation"]))
        # GF(16) keys (the standard's OV-Is) apart from GF(256) ones when both are there.
        fields = len({r["field"] for r in signing}) > 1
        tail = lambda r: (" m=%s" % r["m"] if split else "") + (" GF(%s)" % r["field"] if fields else "")
        name = lambda r: "%s %s %s%s" % (r["scheme"], r["form"], r["operation"], tail(r))
        structure_of = lambda label: (label.split()[1], " ".join(label.split()[:1] + label.split()[2:]))
        draw(axes.pop(0), series(signing, name, "median_ticks"), "variables n",
             "median ticks per operation (TSC ticks, log scale)", "Key generation, signing, verification",
             structure_of, log=True)
        keys = [row for row in signing if row["operation"] == "keygen"]
        name = lambda r: "%s %s%s" % (r["scheme"], r["form"], tail(r))
        draw(axes.pop(0), series(keys, name, "key_bytes"), "variables n", "public-key bytes stored (log scale)",
             "Public key", structure_of, log=True)
    if not engines:
        figure.tight_layout()
    return figure


def main(argv):
    if argv[1:] == ["--check"]:  # mqbench asks before it measures: matplotlib is imported above
        return 0
    if len(argv) not in (3, 4):
        sys.stderr.write("usage: plot.py RESULTS.csv OUT.svg|OUT.png [svg|png]\n")
        return 2
    with open(argv[1], newline="") as handle:
        rows = [row for row in csv.DictReader(handle) if row.get("command") != "command"]
    figure = figure_of(rows)
    if figure is None:
        sys.stderr.write("plot.py: no mqbench rows in %s\n" % argv[1])
        return 1
    image_format = argv[3] if len(argv) == 4 else argv[2].rsplit(".", 1)[-1].lower()
    figure.savefig(argv[2], format=image_format, bbox_inches="tight")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
