# Keys made from a seed are mqbench's keys (eval --key-out), their table
# evaluation is eval's, and every vector backend agrees with the table core on
# seeded random points; the smallest sizes included.
import numpy as np
import pytest

import mqkit

# field, sizes, forms
CASES = [
    (256, dict(v=1, o=1), ["standard", "alternative", "cyclic", "lrs"]),
    (256, dict(v=5, o=3), ["standard", "alternative", "cyclic", "lrs"]),
    (31, dict(v=4, o=3), ["standard", "alternative", "cyclic"]),
    (256, dict(v1=2, o1=1, o2=1), ["alternative", "cyclic", "lrs"]),
    (31, dict(v1=3, o1=2, o2=2), ["standard", "cyclic"]),
    (16, dict(v=5, o=3), ["standard", "alternative", "cyclic"]),
    (16, dict(v1=3, o1=1, o2=2), ["alternative", "cyclic"]),
    (256, dict(v=68, o=44), ["cyclic"]),
]
SEEDED = [(256, dict(v=6, o=4)), (31, dict(v=6, o=4)), (16, dict(v=6, o=4)), (256, dict(v1=3, o1=2, o2=2))]


def size_options(sizes):
    return [x for name, value in sizes.items() for x in ("--" + name, value)]


def eval_lines(program, tmp_path, field, sizes, form, seed, points):
    scheme = "rainbow" if "v1" in sizes else "uov"
    key_file = tmp_path / f"key-{form}-{seed}.txt"
    out = program("mqbench", "eval", "--field", field, "--scheme", scheme, "--form", form, *size_options(sizes),
                  "--seed", seed, "--points", points, "--key-out", key_file).stdout.decode()
    rows = np.array([[int(c) for c in line.split()] for line in key_file.read_text().splitlines()])
    pairs = [line.split() for line in out.splitlines()]
    x = np.array([list(bytes.fromhex(s)) for s, _ in pairs], dtype=np.uint8)
    y = np.array([list(bytes.fromhex(h)) for _, h in pairs], dtype=np.uint8)
    return rows, x, y


@pytest.mark.parametrize("field,sizes,forms", CASES)
def test_keys_are_mqbench_eval_keys(program, tmp_path, field, sizes, forms):
    for seed, form in enumerate(forms, start=11):
        key = mqkit.Key(form, field=field, seed=seed, **sizes)
        rows, x, y = eval_lines(program, tmp_path, field, sizes, form, seed, 5)
        assert (key.coefficients() == rows).all(), (form, seed)
        assert (key.evaluate(x, "table") == y).all(), (form, seed)
        assert (key.evaluate(x[0], "table") == y[0]).all()


@pytest.mark.parametrize("field,sizes,forms", CASES + [(f, s, ["seeded", "cyclic-seeded"]) for f, s in SEEDED])
def test_backends_agree_with_the_table_core(field, sizes, forms):
    rng = np.random.default_rng(5)
    for seed, form in enumerate(forms, start=3):
        key = mqkit.Key(form, field=field, seed=seed, **sizes)
        points = rng.integers(0, field, (40, key.n), dtype=np.uint8)
        expected = key.evaluate(points, "table")
        assert expected.shape == (40, key.m)
        for backend in mqkit.backends():
            assert (key.evaluate(points, backend) == expected).all(), (form, seed, backend)


def test_named_parameter_sets(program, tmp_path):
    # mqbench eval --param: the set's sizes, in its field unless one is given
    for param, field in [("OV-Is", None), ("rainbow_17_13_13", None), ("uov_56_28", 31)]:
        key = mqkit.Key("cyclic", param=param, field=field, seed=9)
        args = ["--field", field] if field else []
        key_file = tmp_path / f"{param}.txt"
        program("mqbench", "eval", "--form", "cyclic", "--param", param, *args, "--seed", 9, "--points", 1,
                "--key-out", key_file)
        rows = np.array([[int(c) for c in line.split()] for line in key_file.read_text().splitlines()])
        assert (key.coefficients() == rows).all(), param
    assert mqkit.Key("cyclic", param="OV-Is", seed=1).field == 16
    with pytest.raises(ValueError, match="no parameter set OV-VI; the sets are uov_56_28, "):
        mqkit.Key("cyclic", param="OV-VI", seed=1)
    with pytest.raises(ValueError, match="param names the sizes"):
        mqkit.Key("cyclic", param="OV-Ip", v=3, seed=1)


def test_refusals():
    with pytest.raises(ValueError, match="the cyclic form needs at least 1 vinegar variable"):
        mqkit.Key("cyclic", v=0, o=3, seed=1)
    with pytest.raises(ValueError, match="the LRS form exists only in GF\\(256\\)"):
        mqkit.Key("lrs", field=31, v=3, o=3, seed=1)
    with pytest.raises(ValueError, match="form"):
        mqkit.Key("round", v=3, o=3, seed=1)
    key = mqkit.Key("alternative", field=31, v=3, o=2, seed=1)
    with pytest.raises(ValueError, match="shape \\(count, 5\\)"):
        key.evaluate(np.zeros((2, 4), dtype=np.uint8))
    with pytest.raises(ValueError, match="31 is not an element of GF\\(31\\)"):
        key.evaluate(np.full((1, 5), 31, dtype=np.uint8), "table")
    with pytest.raises(mqkit.Error, match="no backend named 'fastest'"):
        key.evaluate(np.zeros((1, 5), dtype=np.uint8), "fastest")


def test_backend_names():
    assert set(mqkit.backends()) <= set(mqkit.all_backends()) == {"gfni512", "gfni256", "avx2", "portable"}
    assert mqkit.backends()[-1] == "portable"
    assert mqkit.Key("cyclic", v=3, o=2, seed=1).backend_name("auto") == mqkit.best_backend()


def test_threads_share_a_key():
    # Calls release the GIL: threads evaluating one key, drawing keys and
    # running mqbench at once get what each would alone.
    from concurrent.futures import ThreadPoolExecutor

    key = mqkit.Key("cyclic", v=20, o=12, seed=4)
    points = np.random.default_rng(2).integers(0, 256, (300, key.n), dtype=np.uint8)
    expected = key.evaluate(points, "table")
    coefficients = key.coefficients()
    jobs = [lambda b=b: (key.evaluate(points, b) == expected).all() for b in mqkit.backends() * 4]
    jobs += [lambda: (mqkit.Key("cyclic", v=20, o=12, seed=4).coefficients() == coefficients).all()] * 8
    jobs += [lambda: len(mqkit.bench("verify", form="cyclic", v=6, o=4, reps=2, seed=1)) == 1] * 2
    with ThreadPoolExecutor(max_workers=6) as pool:
        assert all(f.result(timeout=60) for f in [pool.submit(job) for job in jobs])
