"""Resources of tovarin.exe, read with wrestool: icon group, version record, manifest."""

import re
import struct
import subprocess
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import pytest

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ICON_GROUP = 101
ICON_SIZES = [16, 20, 24, 32, 48, 64, 128, 256]
# Windows expects the largest image PNG-compressed; the smaller ones are bitmaps.
PNG_ICON_SIZES = [256]
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


@pytest.fixture(scope="module")
def exe(probe_bundle):
    return probe_bundle / "tovarin.exe"


@pytest.fixture(scope="module")
def listed(exe):
    """(type, name) of every resource."""
    text = subprocess.run(
        ["wrestool", "-l", str(exe)], capture_output=True, text=True, check=True
    ).stdout
    return {(int(t), n) for t, n in re.findall(r"--type=(\d+) --name=(\S+)", text)}


def _raw(exe, kind, name):
    return subprocess.run(
        ["wrestool", "-x", "--raw", "--type=%d" % kind, "--name=%s" % name, str(exe)],
        capture_output=True,
        check=True,
    ).stdout


def _image_size_and_depth(data):
    if data.startswith(PNG_SIGNATURE):
        width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
        rgba = 6
        return width, height, depth * 4 if colour == rgba else depth
    width, double_height, _, bit_count = struct.unpack("<iiHH", data[4:16])
    return width, double_height // 2, bit_count


def test_icon_group_has_eight_32_bit_images_the_largest_as_png(exe, listed):
    assert (RT_GROUP_ICON, str(ICON_GROUP)) in listed
    group = _raw(exe, RT_GROUP_ICON, ICON_GROUP)
    _, kind, count = struct.unpack("<HHH", group[:6])
    entries = [struct.unpack("<BBBBHHIH", group[6 + 14 * i : 20 + 14 * i]) for i in range(count)]

    assert kind == 1
    sizes = sorted(width or 256 for width, *_ in entries)
    assert sizes == ICON_SIZES
    for width, height, _, _, _, bit_count, length, image_id in entries:
        assert (width, bit_count) == (height, 32)
        assert (RT_ICON, str(image_id)) in listed
        size = width or 256
        image = _raw(exe, RT_ICON, image_id)
        assert len(image) == length
        assert _image_size_and_depth(image) == (size, size, 32)
        assert image.startswith(PNG_SIGNATURE) == (size in PNG_ICON_SIZES), size


def _project_version():
    """x.y.z[.w] of project(tovarin VERSION ...), the one place the version is set."""
    text = (Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()
    version = re.search(r"project\(tovarin VERSION ([0-9.]+)", text).group(1)
    parts = [int(part) for part in version.split(".")]
    return parts + [0] * (4 - len(parts))


def _version_string(record, name):
    key = (name + "\0").encode("utf-16-le")
    start = record.index(key) + len(key)
    start += (4 - start % 4) % 4  # the value is aligned to 32 bits
    end = start
    while record[end : end + 2] != b"\0\0":
        end += 2
    return record[start:end].decode("utf-16-le")


def test_version_record_carries_the_project_version(exe, listed):
    assert (RT_VERSION, "1") in listed
    record = _raw(exe, RT_VERSION, 1)
    assert "VS_VERSION_INFO".encode("utf-16-le") in record
    fixed = record.index(struct.pack("<I", 0xFEEF04BD))
    file_ms, file_ls, product_ms, product_ls = struct.unpack("<4I", record[fixed + 8 : fixed + 24])
    major, minor, patch, tweak = _project_version()
    assert (file_ms, file_ls) == (major << 16 | minor, patch << 16 | tweak)
    assert (product_ms, product_ls) == (file_ms, file_ls)
    text = "%d.%d.%d.%d" % (major, minor, patch, tweak)
    assert _version_string(record, "FileVersion") == text
    assert _version_string(record, "ProductVersion") == text


def test_manifest_declares_per_monitor_v2_and_as_invoker(exe, listed):
    assert (RT_MANIFEST, "1") in listed
    root = ElementTree.fromstring(_raw(exe, RT_MANIFEST, 1))

    def local(element):
        return element.tag.rsplit("}", 1)[-1]

    elements = list(root.iter())
    awareness = [e.text.strip() for e in elements if local(e) == "dpiAwareness"]
    levels = [e.get("level") for e in elements if local(e) == "requestedExecutionLevel"]
    systems = [e.get("Id") for e in elements if local(e) == "supportedOS"]
    assert len(awareness) == 1
    assert "PerMonitorV2" in [mode.strip() for mode in awareness[0].split(",")]
    assert levels == ["asInvoker"]
    assert WINDOWS_10 in systems
