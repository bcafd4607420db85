# QUAD's keystream through the module is quadstream's on every engine; a
# measurement's rows are mqbench's, with the machine's fields.
import importlib.util

import pytest

import mqkit


@pytest.mark.parametrize("n", [8, 13, 160])
def test_keystream_is_quadstream(program, tmp_path, n):
    key = bytes((7 * i + 1) & 255 for i in range((n + 7) // 8))
    if n % 8:
        key = key[:-1] + bytes([key[-1] & ((1 << (n % 8)) - 1)])
    iv = bytes(range(10, 20))
    seed = b"the systems' seed"
    (tmp_path / "key").write_text(key.hex())
    (tmp_path / "seed").write_bytes(seed)
    expected = program("quadstream", "--key-file", tmp_path / "key", "--iv", iv.hex(), "--seed-file",
                       tmp_path / "seed", "--bytes", 100, "--n", n, "--engine", "m4ri").stdout
    assert len(expected) == 100
    for engine in ["m4ri", "fast", "auto"]:
        assert mqkit.quad_keystream(key, iv, seed, 100, n=n, engine=engine) == expected, engine


def test_keystream_refusals():
    with pytest.raises(mqkit.Error, match="must hold 40 hex digits"):
        mqkit.quad_keystream(bytes(19), bytes(10), b"s", 4)
    with pytest.raises(mqkit.Error, match="the IV must be 20 hex digits"):
        mqkit.quad_keystream(bytes(20), bytes(9), b"s", 4)
    with pytest.raises(mqkit.Error, match="is empty"):
        mqkit.quad_keystream(bytes(20), bytes(10), b"", 4)


def test_bench_rows():
    rows = mqkit.bench("verify", field=[256, 31], form=["standard", "cyclic"], v=6, o=4, reps=3, warmup=1, seed=5)
    assert [(r["field"], r["form"]) for r in rows] == [(256, "standard"), (256, "cyclic"), (31, "standard"),
                                                       (31, "cyclic")]
    for row in rows:
        assert row["command"] == "verify" and row["v"] == 6 and row["o"] == 4 and row["reps"] == 3
        assert row["median_ticks"] > 0 and row["tsc_hz"] >= 0 and row["cores"] >= 1 and row["cpu_model"]
    with pytest.raises(mqkit.Error, match="--form"):
        mqkit.bench("verify", form="round", v=6, o=4)


@pytest.mark.skipif(importlib.util.find_spec("pandas") is None, reason="pandas is not installed")
def test_bench_frame():
    frame = mqkit.bench_frame("quad", n=16, L=8, reps=2, warmup=0, seed=3)
    assert len(frame) >= 1 and {"median_ticks", "cpu_model", "engine"} <= set(frame.columns)
