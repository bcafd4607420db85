# The signer through the module against the programs: the same key pair as
# mqkeygen from the same seed, signatures mqverify accepts, and mqsign's
# signatures accepted here; every scheme and structure, the smallest sizes.
import os

import numpy as np
import pytest

import mqkit

PAIRS = [
    ("uov", "plain", dict(v=2, o=1)),
    ("uov", "cyclic", dict(v=12, o=6)),
    ("uov", "lrs-recurrence", dict(v=12, o=6)),
    ("uov", "seeded", dict(v=12, o=6)),
    ("uov", "cyclic-seeded", dict(v=12, o=6)),
    ("rainbow", "plain", dict(v1=1, o1=1, o2=1)),
    ("rainbow", "cyclic", dict(v1=6, o1=4, o2=4)),
    ("rainbow", "seeded", dict(v1=6, o1=4, o2=4)),
    ("rainbow", "cyclic-seeded", dict(v1=6, o1=4, o2=4)),
]


def sizes(options):
    return [x for name, value in options.items() for x in ("--" + name, value)]


@pytest.mark.parametrize("scheme,structure,options", PAIRS)
def test_module_and_programs_agree(program, tmp_path, scheme, structure, options):
    seed = 17
    pair = mqkit.sign.keypair(scheme, structure=structure, seed=seed, **options)
    pair.save(str(tmp_path / "module"))
    program("mqkeygen", "--scheme", scheme, "--structure", structure, *sizes(options), "--seed", seed,
            "--out", tmp_path / "program")
    for name in ("private_key.txt", "public_key.txt"):
        assert (tmp_path / "module" / name).read_bytes() == (tmp_path / "program" / name).read_bytes()

    message = tmp_path / "message"
    message.write_bytes(b"signed through the module")
    signature = pair.private_key.sign(message.read_bytes())
    assert pair.public_key.verify(message.read_bytes(), signature)
    assert not pair.public_key.verify(b"another message", signature)
    hash = mqkit.sign.message_hash(message.read_bytes(), pair.public_key.m)
    mqkit.sign.write_signature(str(tmp_path), hash, signature)
    with pytest.raises(mqkit.Error, match="signature_and_hash.txt already exists; not replaced without --force"):
        mqkit.sign.write_signature(str(tmp_path), hash, signature)
    mqkit.sign.write_signature(str(tmp_path), hash, signature, replace=True)
    program("mqverify", "--key", tmp_path / "program" / "public_key.txt", "--message", message,
            "--signature", tmp_path / "signature_and_hash.txt")

    os.makedirs(tmp_path / "signed")
    program("mqsign", "--key", tmp_path / "program" / "private_key.txt", "--message", message,
            "--out", tmp_path / "signed")
    theirs = mqkit.sign.read_signature(str(tmp_path / "signed" / "signature_and_hash.txt"),
                                       pair.public_key.m, pair.public_key.n)
    loaded = mqkit.sign.load_public_key(str(tmp_path / "program" / "public_key.txt"))
    assert loaded.verify(message.read_bytes(), theirs) and pair.public_key.verify(message.read_bytes(), theirs)
    private = mqkit.sign.load_private_key(str(tmp_path / "program" / "private_key.txt"))
    assert pair.public_key.verify(b"x", private.sign(b"x"))


def test_public_key_view_and_evaluation():
    pair = mqkit.sign.keypair("uov", structure="cyclic", v=8, o=4, seed=2)
    key = pair.public_key
    p = key.polynomials
    assert p.shape == (4, 13, 13) and not p.flags.owndata
    x = np.random.default_rng(1).integers(0, 256, (7, key.n), dtype=np.uint8)
    values = key.evaluate(x)
    # P_k(x) = sum over r <= c of p[k, r, c] x_r x_c with x_n = 1
    x1 = np.concatenate([x, np.ones((7, 1), dtype=np.uint8)], axis=1)
    for i in range(7):
        terms = mqkit.gf256.mul(p, mqkit.gf256.mul(x1[i][:, None], x1[i][None, :]))
        expected = np.bitwise_xor.reduce(terms.reshape(4, -1), axis=1)
        assert (values[i] == expected).all()


def test_refusals(tmp_path):
    with pytest.raises(ValueError, match="UOV takes the sizes v and o"):
        mqkit.sign.keypair("uov", v1=3, o1=2, o2=2)
    with pytest.raises(ValueError, match="uov lrs-recurrence: "):
        mqkit.sign.keypair("uov", structure="lrs", v=2, o=6)
    with pytest.raises(mqkit.Error, match="public_key.txt"):
        mqkit.sign.load_public_key(str(tmp_path / "public_key.txt"))
    pair = mqkit.sign.keypair("uov", v=4, o=2, seed=1)
    pair.save(str(tmp_path))
    with pytest.raises(mqkit.Error, match="already exists"):
        pair.save(str(tmp_path))
    with pytest.raises(ValueError, match="the signature must hold 6 values"):
        pair.public_key.verify(b"m", np.zeros(5, dtype=np.uint8))
