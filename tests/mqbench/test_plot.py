"""plot.py's figures on the shapes of the README's sweeps: every line of a
panel differs from the others in colour, line style or marker; the legend
names colours and styles once each, so it stays shorter than the lines; on
every log axis each line has a labelled tick within its values (widened by a
tenth each way).

    test_plot.py PLOT.py     (exit 77 when matplotlib is missing)
"""
import importlib.util
import itertools
import sys

try:
    import matplotlib  # noqa: F401
except ImportError:
    sys.exit(77)

found = importlib.util.spec_from_file_location("plot", sys.argv[1])
plot = importlib.util.module_from_spec(found)
found.loader.exec_module(plot)


def verify_rows(fields, forms, vs, os_, engines, median):
    rows = []
    for field, v, o, engine in itertools.product(fields, vs, os_, engines):
        for form in forms:
            if form == "lrs" and field != 256:
                continue
            n = v + o
            rows.append({"command": "verify", "operation": "", "field": str(field), "scheme": "uov", "form": form,
                         "engine": engine, "v": str(v), "o": str(o), "n": str(n), "m": str(o),
                         "median_ticks": str(median(field, form, n, o, engine)),
                         "speedup_vs_alternative": str(1.0 + (hash((form, engine)) % 7) / 10.0),
                         "key_bytes": "100", "setup_ticks": "", "expanding_median_ticks": ""})
    return rows


def quad_rows(engines, ns, speedup):
    rows = []
    for engine, n in itertools.product(engines, ns):
        rows.append({"command": "quad", "operation": "", "field": "2", "scheme": "quad", "form": "",
                     "engine": engine, "n": str(n), "m": "", "L": "160", "ticks_per_bit": str(5.0 + n / 100.0),
                     "speedup_vs_alternative": str(speedup(engine, n)), "median_ticks": "1"})
    return rows


def variant_rows():
    """mqbench sign --variant and verify --variant over the round-2 sets: the
    standard's formats beside the toolkit's forms, GF(16) and GF(256)."""
    sets = [("16", 96, 64), ("256", 68, 44), ("256", 112, 72), ("256", 148, 96)]
    rows = []
    for field, v, o in sets:
        n = v + o
        for form in ("classic", "pkc", "pkc-skc"):
            for operation in ("keygen", "sign", "verify") + (("verify-expanding",) if form != "classic" else ()):
                rows.append({"command": "sign", "operation": operation, "field": field, "scheme": "uov",
                             "form": form, "engine": "gfni512", "v": str(v), "o": str(o), "n": str(n),
                             "m": str(o), "median_ticks": str(n * o * (len(operation) + len(form))),
                             "key_bytes": str(o * n * n // (8 if form != "classic" else 1))})
    verify = []
    for field, v, o in sets:
        verify += verify_rows([int(field)], ["alternative", "cyclic", "seeded-aes128ctr", "classic", "pkc"], [v], [o],
                              ["gfni512"], lambda f, form, n, o, e: n * o * (3 if form == "pkc" else 2))
    for row in verify:
        if row["form"] in ("seeded-aes128ctr", "pkc"):
            row["setup_ticks"] = "1000"
            row["expanding_median_ticks"] = str(float(row["median_ticks"]) * 10)
    return rows + verify


cases = {
    # The standard UOV's variants beside the toolkit's forms.
    "variants": variant_rows(),
    # The GNU parallel sweep: two fields, four forms, v 40:120:8, o 20:60:8.
    "sweep": verify_rows([256, 31], ["standard", "alternative", "cyclic", "lrs"], range(40, 121, 8),
                         range(20, 61, 8), ["table"], lambda f, form, n, o, e: n * n * o * (2 if f == 31 else 1)),
    # Three engines of one form and size set: curves at about 25k, 60k and 400k.
    "engines": verify_rows([256], ["standard", "alternative"], [40, 56, 72], [28, 44],
                           ["gfni512", "avx2", "portable"],
                           lambda f, form, n, o, e: {"gfni512": 24000, "avx2": 60000, "portable": 400000}[e] + n * 10),
    # The cipher's engines with speed-ups of 34 to 39.
    "quad": quad_rows(["m4ri", "avx512", "avx2", "gfni512"], [64, 128, 160],
                      lambda e, n: 1.0 if e == "m4ri" else 34.0 + n / 40.0),
}

failures = []
for name, rows in cases.items():
    figure = plot.figure_of(rows)
    for axis in figure.get_axes():
        lines = axis.get_lines()
        looks = [(str(line.get_color()), line.get_linestyle(), line.get_marker()) for line in lines]
        if len(set(looks)) != len(looks):
            same = [line.get_label() for line, look in zip(lines, looks) if looks.count(look) > 1]
            failures.append("%s, %s: lines drawn alike: %s" % (name, axis.get_title(), same[:4]))
        legend = axis.get_legend()
        if legend is not None and len(lines) > 10 and len(legend.get_texts()) >= len(lines):
            failures.append("%s, %s: %d legend entries for %d lines" % (name, axis.get_title(),
                                                                         len(legend.get_texts()), len(lines)))
        for which in ("x", "y"):
            if getattr(axis, "get_%sscale" % which)() != "log":
                continue
            scale = axis.xaxis if which == "x" else axis.yaxis
            labelled = [t for t in scale.get_majorticklocs() if scale.get_major_formatter()(t, 0)]
            for line in lines:
                values = [v for v in (line.get_xdata() if which == "x" else line.get_ydata()) if v > 0]
                if values and not any(min(values) / 1.1 <= t <= max(values) * 1.1 for t in labelled):
                    failures.append("%s, %s: %s: no labelled %s tick near %g to %g (ticks %s)" % (
                        name, axis.get_title(), line.get_label(), which, min(values), max(values), labelled))
for failure in failures:
    print("test_plot: " + failure)
sys.exit(1 if failures else 0)
