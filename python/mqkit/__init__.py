"""mqkit: multivariate public-key cryptography on numpy arrays.

Fields (gf256, gf16, gf31, gf2: mul, inv), public keys of the table core's
forms (Key: made from a seed as mqbench makes them, coefficients, evaluation
on any backend), the signer (sign.keypair, PrivateKey.sign, PublicKey.verify),
the standard UOV (uov.keypair, uov.sign, uov.verify),
QUAD's keystream (quad_keystream) and mqbench's measurements (bench,
bench_frame). Failures raise mqkit.Error (or ValueError for arguments the
toolkit refuses) with the toolkit's message.
"""

import json
import os
import tempfile

from . import _mqkit
from ._mqkit import Error, Key, all_backends, backends, gf2, gf16, gf31, gf256, sign, uov

__all__ = ["Error", "Key", "all_backends", "backends", "best_backend", "gf2", "gf16", "gf31", "gf256", "sign", "uov",
           "quad_keystream", "bench", "bench_frame"]


def best_backend():
    """The fastest vector backend this processor runs (what "auto" picks)."""
    return backends()[0]


def _sign_message(private_key, message, seed=None):
    return private_key.sign_hash(sign.message_hash(message, private_key.m), seed)


sign.PrivateKey.sign = _sign_message
sign.PrivateKey.sign.__doc__ = "A signature (n values) of message (bytes): of its first m SHAKE256 bytes"


def _run(program, args, input=b""):
    status, out, err = _mqkit.run(program, [str(a) for a in args], input)
    if status != 0:
        raise Error(err.strip() or f"{program} exited with status {status}")
    return out, err


def quad_keystream(key, iv, seed, count, n=160, engine="fast"):
    """count bytes of QUAD's keystream, as quadstream writes them.

    key: ceil(n/8) bytes, bit i of the key bit i % 8 of byte i / 8; iv: 10
    bytes (80 bits) the same way; seed: the bytes whose SHAKE256 gives the four
    systems (quadstream's seed file). engine: m4ri, fast, auto or a backend.
    """
    key, iv, seed = bytes(key), bytes(iv), bytes(seed)
    with tempfile.TemporaryDirectory(prefix="mqkit-") as folder:
        key_file = os.path.join(folder, "key")
        seed_file = os.path.join(folder, "seed")
        with open(key_file, "w") as f:
            f.write(key.hex())
        with open(seed_file, "wb") as f:
            f.write(seed)
        out, _ = _run("quadstream", ["--key-file", key_file, "--iv", iv.hex(), "--seed-file", seed_file,
                                     "--bytes", count, "--n", n, "--engine", engine])
    return out


def _option(name, value):
    if isinstance(value, (list, tuple)):
        value = ",".join(str(v) for v in value)
    return ["--" + name.replace("_", "-"), str(value)]


def bench(command, **options):
    """Runs mqbench COMMAND (verify, quad, sign) with the options given as
    keywords (v=[56, 68] is --v 56,68; reps=5 is --reps 5; a list becomes a
    comma-separated value) and returns its rows as a list of dicts: the
    columns of its JSON rows with the machine's fields (cpu_model, cpu_flags,
    tsc_hz, cores, memory_bytes) in each."""
    args = [command]
    for name, value in options.items():
        if value is True:
            args.append("--" + name.replace("_", "-"))
        elif value is not None and value is not False:
            args += _option(name, value)
    with tempfile.TemporaryDirectory(prefix="mqkit-") as folder:
        path = os.path.join(folder, "rows.json")
        _run("mqbench", args + ["--json", path])
        with open(path) as f:
            document = json.load(f)
    machine = document.get("machine", {})
    return [dict(row, **machine) for row in document["rows"]]


def bench_frame(command, **options):
    """bench(...) as a pandas DataFrame (needs pandas)."""
    import pandas
    return pandas.DataFrame(bench(command, **options))
