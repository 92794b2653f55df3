"""The engine's standard method codec, as far as the tests need it.

Python values map to the wire as follows: None, bool, int (int32 when it fits, else int64),
float, str, bytes (uint8 list), list/tuple, dict, and TypedList for the other typed lists.
Decoding gives Int32 / Int64 (both int subclasses) so a test can tell the two integer kinds apart.
"""

import struct
from dataclasses import dataclass, field

NULL, TRUE, FALSE, INT32, INT64, LARGE_INT, FLOAT64, STRING = range(8)
UINT8_LIST, INT32_LIST, INT64_LIST, FLOAT64_LIST, LIST, MAP, FLOAT32_LIST = range(8, 15)

_TYPED = {
    INT32_LIST: ("i", 4),
    INT64_LIST: ("q", 8),
    FLOAT64_LIST: ("d", 8),
    FLOAT32_LIST: ("f", 4),
}
_MAX_DEPTH = 64


class Int32(int):
    pass


class Int64(int):
    pass


@dataclass
class TypedList:
    kind: int  # INT32_LIST, INT64_LIST, FLOAT64_LIST or FLOAT32_LIST
    values: list = field(default_factory=list)


@dataclass
class MethodCall:
    method: str
    arguments: object = None


@dataclass
class Success:
    value: object = None


@dataclass
class Error:
    code: str
    message: object = None
    details: object = None


class DecodeError(ValueError):
    pass


def _write_size(out, size):
    if size < 254:
        out.append(size)
    elif size <= 0xFFFF:
        out.append(254)
        out += struct.pack("<H", size)
    else:
        out.append(255)
        out += struct.pack("<I", size)


def _align(out, alignment):
    while len(out) % alignment:
        out.append(0)


def _write(out, value):
    if value is None:
        out.append(NULL)
    elif value is True:
        out.append(TRUE)
    elif value is False:
        out.append(FALSE)
    elif isinstance(value, int):
        if not isinstance(value, Int64) and -(2**31) <= value < 2**31:
            out.append(INT32)
            out += struct.pack("<i", value)
        else:
            out.append(INT64)
            out += struct.pack("<q", value)
    elif isinstance(value, float):
        out.append(FLOAT64)
        _align(out, 8)
        out += struct.pack("<d", value)
    elif isinstance(value, str):
        data = value.encode("utf-8", "surrogatepass")
        out.append(STRING)
        _write_size(out, len(data))
        out += data
    elif isinstance(value, (bytes, bytearray)):
        out.append(UINT8_LIST)
        _write_size(out, len(value))
        out += value
    elif isinstance(value, TypedList):
        code, width = _TYPED[value.kind]
        out.append(value.kind)
        _write_size(out, len(value.values))
        _align(out, width)
        out += struct.pack("<%d%s" % (len(value.values), code), *value.values)
    elif isinstance(value, (list, tuple)):
        out.append(LIST)
        _write_size(out, len(value))
        for item in value:
            _write(out, item)
    elif isinstance(value, dict):
        out.append(MAP)
        _write_size(out, len(value))
        for key, item in value.items():
            _write(out, key)
            _write(out, item)
    else:
        raise TypeError("cannot encode %r" % (value,))


def encode(value):
    out = bytearray()
    _write(out, value)
    return bytes(out)


class _Reader:
    def __init__(self, data):
        self.data = bytes(data)
        self.pos = 0

    def take(self, count):
        if count < 0 or self.pos + count > len(self.data):
            raise DecodeError("read past the end at %d" % self.pos)
        chunk = self.data[self.pos : self.pos + count]
        self.pos += count
        return chunk

    def byte(self):
        return self.take(1)[0]

    def size(self):
        first = self.byte()
        if first < 254:
            return first
        if first == 254:
            return struct.unpack("<H", self.take(2))[0]
        return struct.unpack("<I", self.take(4))[0]

    def align(self, alignment):
        if self.pos % alignment:
            self.take(alignment - self.pos % alignment)

    def value(self, depth=0):
        if depth > _MAX_DEPTH:
            raise DecodeError("nested too deeply")
        kind = self.byte()
        if kind == NULL:
            return None
        if kind == TRUE:
            return True
        if kind == FALSE:
            return False
        if kind == INT32:
            return Int32(struct.unpack("<i", self.take(4))[0])
        if kind == INT64:
            return Int64(struct.unpack("<q", self.take(8))[0])
        if kind == FLOAT64:
            self.align(8)
            return struct.unpack("<d", self.take(8))[0]
        if kind in (STRING, LARGE_INT):
            return self.take(self.size()).decode("utf-8")
        if kind == UINT8_LIST:
            return self.take(self.size())
        if kind in _TYPED:
            code, width = _TYPED[kind]
            count = self.size()
            self.align(width)
            values = struct.unpack("<%d%s" % (count, code), self.take(count * width))
            return TypedList(kind, list(values))
        if kind == LIST:
            return [self.value(depth + 1) for _ in range(self.size())]
        if kind == MAP:
            result = {}
            for _ in range(self.size()):
                key = self.value(depth + 1)
                result[_hashable(key)] = self.value(depth + 1)
            return result
        raise DecodeError("unknown type byte %d at %d" % (kind, self.pos - 1))

    def finish(self):
        if self.pos != len(self.data):
            raise DecodeError("%d bytes left over" % (len(self.data) - self.pos))


def _hashable(key):
    if isinstance(key, list):
        return tuple(_hashable(k) for k in key)
    if isinstance(key, TypedList):
        return (key.kind, tuple(key.values))
    return key


def decode(data):
    reader = _Reader(data)
    value = reader.value()
    reader.finish()
    return value


def encode_method_call(method, arguments=None):
    out = bytearray()
    _write(out, method)
    _write(out, arguments)
    return bytes(out)


def decode_method_call(data):
    reader = _Reader(data)
    method = reader.value()
    if not isinstance(method, str):
        raise DecodeError("method name is not a string: %r" % (method,))
    arguments = reader.value()
    reader.finish()
    return MethodCall(method, arguments)


def encode_success(value=None):
    out = bytearray([0])
    _write(out, value)
    return bytes(out)


def encode_error(code, message=None, details=None):
    out = bytearray([1])
    _write(out, code)
    _write(out, message)
    _write(out, details)
    return bytes(out)


def decode_envelope(data):
    """A reply to a method call: Success(value) or Error(code, message, details)."""
    reader = _Reader(data)
    flag = reader.byte()
    if flag == 0:
        result = Success(reader.value())
    elif flag == 1:
        result = Error(reader.value(), reader.value(), reader.value())
        if reader.pos < len(reader.data):
            reader.value()  # an optional stack trace
    else:
        raise DecodeError("unknown envelope flag %d" % flag)
    reader.finish()
    return result
