"""The hand-over of a second start, from the test's side: the payload written and judged
independently of the host (docs/hand-over.md), seeded mutations of it, and copydata.exe, which
sends payloads to the running instance's message-only window from another process.
"""

import random
import struct
import time

import pytest

from channel_support import built_tool, instance_id
from harness.codec import MethodCall

TAG = 0x7A6F646568616E64  # "zodehand"
VERSION = 1
MAX_TEXT_BYTES = 3 * 32767
MAX_ARGUMENTS = 32768
MAX_BYTES = 1024 * 1024
WINDOW_CLASS = "ZODEzedev.HandOver"


def window_name(data_dir):
    """The window of the instance for an absolute path after "--data-dir="."""
    return "ZODEzedev.HandOver-%d" % instance_id(data_dir)


def encode(arguments, working_directory, version=VERSION, count=None):
    """The payload; texts may be given as bytes, `version` and `count` may be set to lie."""
    texts = [t.encode("utf-8") if isinstance(t, str) else t for t in arguments]
    texts.append(
        working_directory.encode("utf-8")
        if isinstance(working_directory, str)
        else working_directory
    )
    out = struct.pack("<II", version, len(texts) - 1 if count is None else count)
    for text in texts:
        out += struct.pack("<I", len(text)) + text
    return out


def decode(tag, data):
    """(arguments, working directory) when the host must take the payload, else None."""
    if tag != TAG or not data or len(data) > MAX_BYTES or len(data) < 8:
        return None
    version, count = struct.unpack_from("<II", data, 0)
    if version != VERSION or count > MAX_ARGUMENTS:
        return None
    position = 8
    texts = []
    for _ in range(count + 1):
        if position + 4 > len(data):
            return None
        (length,) = struct.unpack_from("<I", data, position)
        position += 4
        if length > MAX_TEXT_BYTES or position + length > len(data):
            return None
        raw = data[position : position + length]
        position += length
        if b"\0" in raw:
            return None
        try:
            texts.append(raw.decode("utf-8"))  # strict: no surrogates, no overlong forms
        except UnicodeDecodeError:
            return None
    if position != len(data):
        return None
    return texts[:-1], texts[-1]


_WORDS = [0, 1, 2, 3, 4, 0x7F, 0x80, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
          MAX_TEXT_BYTES, MAX_TEXT_BYTES + 1, MAX_ARGUMENTS, MAX_ARGUMENTS + 1]
_BYTES = [0x00, 0x20, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC3, 0xE0, 0xED, 0xF0, 0xF4, 0xF5, 0xFF]


def mutate(rng, good):
    """One to four random edits of `good`: bit flips, odd bytes, odd length words, truncation,
    insertion, deletion, duplication."""
    data = bytearray(good)
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(7)
        if kind == 0 and data:
            data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
        elif kind == 1 and data:
            data[rng.randrange(len(data))] = rng.choice(_BYTES)
        elif kind == 2 and len(data) >= 4:
            at = rng.randrange(len(data) - 3)
            word = (rng.choice(_WORDS) + rng.randint(-1, 1)) % 2**32
            data[at : at + 4] = struct.pack("<I", word)
        elif kind == 3:
            del data[rng.randrange(len(data) + 1) :]
        elif kind == 4:
            at = rng.randrange(len(data) + 1)
            data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 8)))
        elif kind == 5 and data:
            at = rng.randrange(len(data))
            del data[at : at + rng.randint(1, 8)]
        elif data:
            at = rng.randrange(len(data))
            chunk = data[at : at + rng.randint(1, 16)]
            where = rng.randrange(len(data) + 1)
            data[where:where] = chunk
    return bytes(data)


def mutations(seed, good, count):
    """(tag, payload) pairs; one in fifty carries a tag with one bit flipped."""
    rng = random.Random(seed)
    pairs = []
    for index in range(count):
        tag = TAG ^ (1 << rng.randrange(64)) if index % 50 == 0 else TAG
        pairs.append((tag, mutate(rng, good)))
    return pairs


class CopyData:
    """copydata.exe against one data directory's hand-over window."""

    def __init__(self, wine, tool):
        self.wine = wine
        self.tool = tool

    def send(self, data_dir, pairs):
        """The host's answers to (tag, payload) pairs, in order: 0 or 1 (or "failed N")."""
        path = self.wine.new_dir("copydata") / "payloads.txt"
        path.write_text(
            "".join("%x %s\n" % (tag, data.hex() or "-") for tag, data in pairs), encoding="ascii"
        )
        code, output = self.wine.run(
            ["wine", str(self.tool), "send", WINDOW_CLASS, window_name(data_dir),
             self.wine.windows_path(path)],
            check=False,
            timeout=600,
        )
        assert code == 0, "copydata.exe ended with %d: %s" % (code, output)
        answers = [line for line in output.splitlines() if line and not line.startswith("wine")]
        return [int(a) if a.isdigit() else a for a in answers]


@pytest.fixture(scope="session")
def copydata(wine, build_dir):
    return CopyData(wine, built_tool(build_dir, "copydata"))


def second_instance(arguments, working_directory):
    return MethodCall(
        "secondInstance", {"arguments": list(arguments), "workingDirectory": working_directory}
    )


def quiet_events(host):
    """What reached the app besides what was already taken, once the host had time to send more."""
    host.probe.ping()
    time.sleep(0.3)
    return host.probe.pending_events()


def hand_off(hosts, wine, args):
    """A second start from a folder of its own; returns that folder's Windows path."""
    second = hosts.new()
    cwd = wine.windows_path(second.dir)
    second.start(args, cwd=cwd, probe=False, watch=True)
    assert second.wait_exit() == 0
    assert second.windows() == []
    return cwd
