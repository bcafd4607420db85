# Every product and inverse of each field against an independent reference:
# shift-and-add products reduced by the field's polynomial, and residues mod 31.
import numpy as np
import pytest

import mqkit


def carryless(a, b, bits, polynomial):
    a, b = a.astype(np.int64), b.astype(np.int64)
    product = np.zeros(np.broadcast(a, b).shape, dtype=np.int64)
    for i in range(bits):
        product ^= np.where((b >> i) & 1, a << i, 0)
    for i in range(2 * bits - 2, bits - 1, -1):
        product = np.where((product >> i) & 1, product ^ (polynomial << (i - bits)), product)
    return product


FIELDS = [
    (mqkit.gf256, 256, lambda a, b: carryless(a, b, 8, 0x11B)),
    (mqkit.gf16, 16, lambda a, b: carryless(a, b, 4, 0x13)),
    (mqkit.gf31, 31, lambda a, b: a.astype(np.int64) * b % 31),
    (mqkit.gf2, 2, lambda a, b: a & b),
]


@pytest.mark.parametrize("field,order,reference", FIELDS, ids=lambda f: getattr(f, "__name__", ""))
def test_products_and_inverses(field, order, reference):
    a = np.arange(order, dtype=np.uint8)
    products = field.mul(a[:, None], a[None, :])  # every pair, broadcast
    assert products.dtype == np.uint8 and products.shape == (order, order)
    assert (products == reference(a[:, None], a[None, :])).all()
    inverses = field.inv(a[1:])
    assert (field.mul(a[1:], inverses) == 1).all()
    assert field.order == order


@pytest.mark.parametrize("field,order,reference", FIELDS, ids=lambda f: getattr(f, "__name__", ""))
def test_refusals(field, order, reference):
    if order < 256:
        with pytest.raises(ValueError, match=f"is not an element of GF\\({order}\\)"):
            field.mul(np.array([order], dtype=np.uint8), 1)
    with pytest.raises(ValueError, match="0 has no inverse"):
        field.inv(np.array([1, 0], dtype=np.uint8))
