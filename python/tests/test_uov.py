# The standard UOV through the module: count 0 of the published known-answer
# files (key pair from the DRBG's sk_seed, the signature with its salt), and
# every variant signs and verifies.
import os

import pytest

import mqkit

DATA = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "uov", "data")
VECTORS = [("Is-pkc-skc.rsp", "OV-Is-pkc-skc"), ("Ip.rsp", "OV-Ip"), ("Ip-pkc.rsp", "ov-Ip-pkc"), ("Ip-pkc-skc.rsp", "OV-Ip-pkc-skc"),
           ("III-pkc-skc.rsp", "OV-III-pkc-skc"), ("V-pkc-skc.rsp", "OV-V-pkc-skc")]


def count_zero(path):
    fields = {}
    with open(path) as f:
        for line in f:
            if " = " in line:
                name, value = line.strip().split(" = ")
                if name in fields:
                    break
                fields[name] = value
    return {name: bytes.fromhex(value) if name not in ("count", "mlen", "smlen") else int(value)
            for name, value in fields.items()}


@pytest.mark.parametrize("file,variant", VECTORS)
def test_known_answers_count_zero(file, variant):
    want = count_zero(os.path.join(DATA, file))
    drbg = mqkit.uov.Drbg(want["seed"])
    sk_seed = drbg.generate(32)
    salt = drbg.generate(16)
    pk, sk = mqkit.uov.keypair(variant, sk_seed)
    assert pk == want["pk"] and sk == want["sk"]
    signature = mqkit.uov.sign(variant, sk, want["msg"], salt)
    assert want["msg"] + signature == want["sm"]
    assert mqkit.uov.verify(variant, pk, want["msg"], signature)


def test_every_variant_signs_and_verifies():
    for variant in mqkit.uov.variants():
        sizes = mqkit.uov.sizes(variant)
        pk, sk = mqkit.uov.keypair(variant)
        assert (len(pk), len(sk)) == (sizes["public_key"], sizes["secret_key"]), variant
        signature = mqkit.uov.sign(variant, sk, b"a message")
        assert len(signature) == sizes["signature"]
        assert mqkit.uov.verify(variant, pk, b"a message", signature), variant
        assert not mqkit.uov.verify(variant, pk, b"another message", signature), variant


def test_refusals():
    with pytest.raises(ValueError, match="no variant OV-VI"):
        mqkit.uov.keypair("OV-VI")
    with pytest.raises(ValueError, match="sk_seed must be 32 bytes"):
        mqkit.uov.keypair("OV-Ip", bytes(31))
    pk, sk = mqkit.uov.keypair("OV-Ip-pkc", bytes(32))
    with pytest.raises(ValueError, match="public key"):
        mqkit.uov.verify("OV-Ip-pkc", pk[:-1], b"m", bytes(128))
    with pytest.raises(ValueError, match="secret key"):
        mqkit.uov.sign("OV-Ip", sk + b"x", b"m")
