"""The harness's method codec against hand-assembled bytes, so method tests can trust it."""

import pytest

from harness import codec
from harness.codec import Error, Int32, Int64, MethodCall, Success


@pytest.mark.parametrize(
    "value, wire",
    [
        (None, "00"),
        ([True, False], "0c020102"),
        (7, "0307000000"),
        (2**31, "040000008000000000"),
        (Int64(1), "040100000000000000"),
        (1.5, "06" + "00" * 7 + "000000000000f83f"),
        ("\u00e9", "0702c3a9"),
        ("x" * 300, "07fe2c01" + "78" * 300),
        (b"\x01\x02", "08020102"),
        ({"a": [1]}, "0d01070161" + "0c01" + "0301000000"),
    ],
)
def test_values_encode_and_decode(value, wire):
    assert codec.encode(value).hex() == wire
    assert codec.decode(bytes.fromhex(wire)) == value


def test_integer_kinds_stay_apart():
    assert type(codec.decode(bytes.fromhex("0307000000"))) is Int32
    assert type(codec.decode(bytes.fromhex("040700000000000000"))) is Int64


def test_method_calls_and_envelopes():
    call = codec.encode_method_call("trayMenu", 3)
    assert call.hex() == "0708" + b"trayMenu".hex() + "0303000000"
    assert codec.decode_method_call(call) == MethodCall("trayMenu", 3)
    assert codec.decode_envelope(bytes.fromhex("0000")) == Success(None)
    error = "01" + "0708" + b"bad_args".hex() + "0703" + b"why".hex() + "00"
    assert codec.decode_envelope(bytes.fromhex(error)) == Error("bad_args", "why", None)


@pytest.mark.parametrize("wire", ["07", "0705616263", "0c01", "ff", "0000"])
def test_malformed_input_is_refused(wire):
    with pytest.raises(codec.DecodeError):
        codec.decode(bytes.fromhex(wire))
