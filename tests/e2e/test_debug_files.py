"""The bundles hold the binaries users get, stripped; each names its debug file in build/debug/,
where a debugger finds the symbols again, for a test's copy of the host too."""

import re
import subprocess
import zlib

import pytest

BINARIES = ["tovarin.exe", "flutter_windows.dll", "data/app.so"]
OBJDUMP = "x86_64-w64-mingw32-objdump"
OBJCOPY = "x86_64-w64-mingw32-objcopy"


def _objdump(*args):
    return subprocess.run([OBJDUMP, *args], capture_output=True, text=True, check=True).stdout


def _section_names(path):
    return set(re.findall(r"^\s*\d+\s+(\.\S+)", _objdump("-h", str(path)), re.MULTILINE))


def _debug_link(path, scratch):
    """The file name and CRC32 in a binary's .gnu_debuglink section: the name, a NUL, padding to
    four bytes, the CRC in little-endian order."""
    section = scratch / "debuglink"
    subprocess.run([OBJCOPY, "--dump-section", ".gnu_debuglink=%s" % section, str(path),
                    str(scratch / "ignored")], check=True)
    data = section.read_bytes()
    name = data[: data.index(b"\0")]
    return name.decode(), int.from_bytes(data[-4:], "little")


@pytest.mark.parametrize("bundle", ["bundle", "probe-bundle"])
@pytest.mark.parametrize("binary", BINARIES)
def test_bundled_binaries_are_stripped_and_name_their_debug_files(
    build_dir, tmp_path, bundle, binary
):
    path = build_dir / bundle / binary
    sections = _section_names(path)
    assert ".text" in sections
    assert not {name for name in sections if name.startswith(".debug_")}

    name, crc = _debug_link(path, tmp_path)
    debug = build_dir / "debug" / bundle / (binary + ".debug")
    assert name == debug.name
    assert crc == zlib.crc32(debug.read_bytes())
    assert ".debug_info" in _section_names(debug)


@pytest.mark.parametrize("bundle", ["bundle", "probe-bundle", "quit-bundle"])
def test_the_bundled_host_has_its_sections_on_page_boundaries_in_the_file(build_dir, bundle):
    """Wine maps such an image a page at a time, as Windows does; at the linker's default of 512
    bytes it reads every section into memory at every start."""
    path = build_dir / bundle / "tovarin.exe"
    assert re.search(r"^FileAlignment\s+0*1000$", _objdump("-p", str(path)), re.MULTILINE)
    offsets = re.findall(r"^\s*\d+\s+\.\S+\s+[0-9a-f]+\s+[0-9a-f]+\s+[0-9a-f]+\s+([0-9a-f]+)\s",
                         _objdump("-h", str(path)), re.MULTILINE)
    assert offsets
    assert [offset for offset in offsets if int(offset, 16) % 4096] == []


def test_a_debugger_finds_the_symbols_of_a_tests_copy_of_the_host(hosts, build_dir):
    copy = hosts.new().bundle / "tovarin.exe"
    where = subprocess.run(
        ["gdb", "-batch", "-nx", "-iex", "set debug-file-directory %s" % (build_dir / "debug"),
         "-ex", "info line wWinMain", str(copy)],
        capture_output=True, text=True, timeout=120, check=False,
    ).stdout

    assert re.search(r'^Line \d+ of "[^"]*runner/main\.cpp"', where, re.MULTILINE), where
