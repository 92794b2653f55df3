#!/usr/bin/env python3
"""./dev bench: the host against the least a program must do for the same result, under the same Wine.

Absolute times on a shared machine drift, so each figure is measured next to its baseline in the
same run, with the runs interleaved, and printed as a ratio. docs/bench.md describes every figure.

  ./dev bench          start-up, peak memory, the second start's hand-off and what it maps, the
                       in-process figures of channel_bench.exe ("show", "setTray" and the popup
                       menu against the size of the menu tree, the codec) and the cost of one log
                       line (log_bench.exe)
  ./dev bench --soak   the endurance run: 100,000 mixed calls through the channel of a running
                       host, with its memory and handle counts after 10,000 and after 100,000

Options: --rounds N (TOVARIN_BENCH_ROUNDS, 150; the start-up's host and bare engine program run
three times as many), --calls N (TOVARIN_SOAK_CALLS, 100000), --keep.
"""
import argparse
import ntpath
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

from winesession import WineSession  # noqa: E402

BUILD = Path(os.environ.get("TOVARIN_BUILD_DIR", ROOT / "build"))
# The programs as the bench runs them: stripped copies (see strip_programs).
PROGRAMS = BUILD
# Absolute, so that the instance it names does not depend on the working folder.
DATA_DIR = "C:\\Bench"
INSTANCE_MUTEX = "Local\\ZODEzedev-%d"
HAND_OVER_CLASS = "ZODEzedev.HandOver"
HAND_OVER_WINDOW = "ZODEzedev.HandOver-%d"
HAND_OVER_TAG = 0x7A6F646568616E64
HAND_OVER_VERSION = 1

# Goals, as ratios of the host's figure to its baseline's.
STARTUP_GOAL = 1.05
FIRST_FRAME_GOAL = 1.05
# Beyond the difference of the images' sizes, which Wine reads into memory in whole.
MEMORY_GOAL_MIB = 1.0
HANDOFF_GOAL = 1.05
# The stripped host's sections before the image was made smaller, in MB.
IMAGE_GOAL_MB = 1.55
SHOW_GOAL = 1.10
LOG_LINE_GOAL = 2.5
SIZE_GOAL = 1.5
SOAK_MEMORY_GOAL_KIB = 8
# The start-up's goal compares the host with the bare engine program; those two run this many times
# the rounds of the programs shown beside them for context. On this slow, shared machine one start
# varies by about 10%, so that a ratio of the medians of 200 rounds still moves by about 1.2%
# (bootstrapped) and a goal with a few percent to spare needs more rounds to be judged.
STARTUP_PAIR_FACTOR = 3


def verdict(ok):
    return "met" if ok else "MISSED"


def instance_id(data_dir):
    """The host's instance id of an absolute ASCII data directory: the low 31 bits of the 64-bit
    FNV-1a hash of its canonical form (normalised, no trailing separator, upper-cased)."""
    value = 0xCBF29CE484222325
    # No data directory hashes the empty text.
    canonical = ntpath.normpath(data_dir).upper() if data_dir else ""
    for byte in canonical.encode():
        value = ((value ^ byte) * 0x100000001B3) % (1 << 64)
    return value & 0x7FFFFFFF


def hand_over_payload(arguments, working_directory):
    """The WM_COPYDATA bytes of a second start (common/hand_over.h): little-endian uint32s for the
    version, the argument count and each text's length, each text in UTF-8."""
    def u32(value):
        return value.to_bytes(4, "little")
    payload = u32(HAND_OVER_VERSION) + u32(len(arguments))
    for text in list(arguments) + [working_directory]:
        data = text.encode()
        payload += u32(len(data)) + data
    return payload


def strip_programs(session):
    """Copies of the bundles and the bench's programs with everything but what runs stripped, as
    the installer ships the host. The bundles hold their binaries stripped already; the bench's own
    programs keep their debug information inside each image, which Wine reads in whole when it
    maps one whose sections are not page-aligned in the file (the bench's programs are linked so),
    so unstripped they would weigh more than what runs. `as-linked/` holds the bundles with the
    host as the linker wrote it, debug information inside, for the price of an image's size."""
    strip = "x86_64-w64-mingw32-strip"
    cache = BUILD / "CMakeCache.txt"
    match = re.search(r"^CMAKE_STRIP:FILEPATH=(.+)$", cache.read_text(), re.M) if cache.exists() else None
    if match:
        strip = match.group(1).strip()
    root = session.root / "stripped"
    for name in ("bundle", "quit-bundle", "soak-bundle", "bench"):
        shutil.copytree(BUILD / name, root / name,
                        ignore=shutil.ignore_patterns("CMakeFiles", "*.cmake"))
    for path in root.rglob("*"):
        if path.suffix.lower() in (".exe", ".dll", ".so"):
            subprocess.run([strip, "--strip-all", str(path)], check=True)
    for name in ("bundle", "quit-bundle"):
        shutil.copytree(root / name, root / "as-linked" / name)
        shutil.copy(BUILD / "runner" / "tovarin.exe", root / "as-linked" / name / "tovarin.exe")
    return root


# Running and timing.


class Sample:
    """One run, or the medians of several: wall seconds, CPU seconds of the process, peak KiB;
    `fastest` is the shortest wall time of the runs, the one least disturbed by other load."""

    def __init__(self, seconds, cpu, kib, fastest=None):
        self.seconds = seconds
        self.cpu = cpu
        self.kib = kib
        self.fastest = seconds if fastest is None else fastest


class Medians(dict):
    """{key: Sample}; in `runs` each key's counted runs in round order (None for a round that key
    sat out), and in `sizes` the size in MB of each command's program."""

    sizes = {}
    timelines = {}
    runs = {}


# Rounds of the bootstrap that puts an interval around a ratio of medians.
BOOTSTRAP_ROUNDS = 2000


def ratio_interval(subject, base, value, rounds=BOOTSTRAP_ROUNDS):
    """The 95% interval of median(subject) / median(base) over the rounds in which both ran,
    resampled a round at a time (both programs' runs of one round stay together), and the number of
    those rounds. Seeded, so that the same samples give the same interval."""
    pairs = [(value(a), value(b)) for a, b in zip(subject, base) if a is not None and b is not None]
    chance = random.Random(1)
    ratios = []
    for _ in range(rounds):
        drawn = [pairs[chance.randrange(len(pairs))] for _ in pairs]
        ratios.append(statistics.median(a for a, _ in drawn) / statistics.median(b for _, b in drawn))
    ratios.sort()
    return ratios[int(0.025 * rounds)], ratios[int(0.975 * rounds) - 1], len(pairs)


def timed_run(session, argv, log):
    """A Sample and the exit code of one process run to its end."""
    with open(log, "wb") as out:
        start = time.perf_counter()
        process = subprocess.Popen(argv, env=session.env(), stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=out)
        # wait4 rather than wait: its rusage carries the Wine process's peak memory and the CPU
        # time it used, which other load on the machine disturbs far less than the wall time.
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.perf_counter() - start
    sample = Sample(elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss)
    return sample, os.waitstatus_to_exitcode(status)


def interleave(session, name, commands, rounds, collect=None, every=None):
    """Runs each command once per round, in turn; the first round only warms the caches.
    Returns {key: Sample of the medians}. `collect` ({key: function(log path)}) is called after
    each counted run of that key. `every` ({key: k}) runs a key only in every k-th counted round:
    for programs shown only for context, so that the compared ones can have more rounds."""
    every = every or {}
    samples = {key: [] for key in commands}
    for round_number in range(rounds + 1):
        for key, argv in commands.items():
            if round_number > 0 and (round_number - 1) % every.get(key, 1) != 0:
                samples[key].append(None)
                continue
            log = session.root / ("%s-%s.log" % (name, key))
            sample, code = timed_run(session, argv, log)
            if code != 0:
                # One failed run in thousands (seen twice on a loaded machine, from programs
                # that otherwise never fail) should not cost the whole run: run it again, once.
                failed = log.with_suffix(".failed-%d.log" % round_number)
                log.rename(failed)
                print("bench: %s exited with %d (log %s, kept with --keep); running it again"
                      % (" ".join(argv), code, failed), file=sys.stderr)
                sample, code = timed_run(session, argv, log)
            if code != 0:
                raise SystemExit("bench: %s exited with %d (see %s)" % (" ".join(argv), code, log))
            if round_number > 0:
                samples[key].append(sample)
                if collect and key in collect:
                    collect[key](log)
    ran = {key: [run for run in runs if run is not None] for key, runs in samples.items()}
    results = Medians((key, Sample(statistics.median(r.seconds for r in runs),
                                   statistics.median(r.cpu for r in runs),
                                   statistics.median(r.kib for r in runs),
                                   min(r.seconds for r in runs)))
                      for key, runs in ran.items())
    results.runs = samples
    results.sizes = {key: Path(argv[1]).stat().st_size / 1e6 for key, argv in commands.items()}
    return results


# Where the peak memory is: the process's mappings when its resident size was largest.

def _mapping_rss(smaps):
    """{mapping name: resident KiB} from the text of /proc/PID/smaps."""
    sizes = {}
    name = None
    for line in smaps.splitlines():
        fields = line.split()
        if not fields:
            continue
        if re.match(r"^[0-9a-f]+-[0-9a-f]+$", fields[0]):
            path = " ".join(fields[5:]) if len(fields) > 5 else "[anonymous]"
            name = Path(path).name if path.startswith("/") else path
        elif fields[0] == "Rss:" and name is not None:
            sizes[name] = sizes.get(name, 0) + int(fields[1])
    return sizes


def peak_mappings(session, argv, log):
    """Samples the started process's mappings until it ends; returns those of the sample with the
    largest resident size."""
    best = {}
    with open(session.root / log, "wb") as out:
        process = subprocess.Popen(argv, env=session.env(), stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=out)
        smaps = Path("/proc/%d/smaps" % process.pid)
        while process.poll() is None:
            try:
                sizes = _mapping_rss(smaps.read_text(errors="replace"))
            except OSError:
                break
            if sum(sizes.values()) >= sum(best.values()):
                best = sizes
            time.sleep(0.002)
        process.wait()
    return best


# What a process maps, from Wine's +loaddll trace.

LOADED = re.compile(r'^(?:[\d.]+:)?([0-9a-f]+):trace:loaddll:\w+ Loaded L"([^"]+)"')


def mapped_modules(session, argv, log):
    """Lower-case file names of the modules the started process mapped besides its own image,
    in order."""
    path = session.root / log
    with open(path, "wb") as out:
        process = subprocess.Popen(argv, env=session.env({"WINEDEBUG": "+loaddll"}),
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=out)
        process.wait(timeout=120)
    thread = None
    modules = []
    exe = Path(argv[1]).name.lower()
    for line in path.read_text(errors="replace").splitlines():
        match = LOADED.match(line)
        if not match:
            continue
        name = match.group(2).replace("\\\\", "\\").rsplit("\\", 1)[-1].lower()
        if thread is None and name == exe:
            thread = match.group(1)
        if thread is not None and match.group(1) == thread and name not in modules and name != exe:
            modules.append(name)
    return modules


def delay_loaded_libraries():
    """The DLLs the build delay-loads, as the configuration listed them."""
    listing = BUILD / "delay-load" / "dlls.txt"
    return [line.strip().lower() for line in listing.read_text().splitlines() if line.strip()]


# The parts of the run.


# The marks of a start: the host's "timeline" log line (diagnostics/startup_timeline.h) and the
# bare engine program's "marks" line on its standard output (bench/marks.h), each mark in
# microseconds since the process's creation.

MARKS = re.compile(r"\b(?:timeline|marks) ((?:[\w-]+=\S+ ?)+)\s*$")


def _last_marks(text):
    """{mark: microseconds} of the last timeline or marks line in `text`, or None."""
    found = None
    for line in text.splitlines():
        match = MARKS.search(line)
        if match:
            found = {}
            for pair in match.group(1).split():
                name, _, value = pair.partition("=")
                try:
                    found[name] = int(value)
                except ValueError:
                    pass
    return found


def host_log(session, ident):
    """The running instance's log of `ident` in the session's prefix."""
    logs = list(session.prefix.glob("drive_c/users/*/AppData/Local/Tovarin/logs/tovarin-%d.log"
                                    % ident))
    return logs[0] if logs else None


def measure_startup(session, rounds):
    bundle = PROGRAMS / "quit-bundle"
    engine = ["wine", str(bundle / "bare_engine.exe")]
    host = ["wine", str(bundle / "tovarin.exe")]
    timelines = {"host": [], "engine": [], "com": []}

    def host_timeline(_):
        path = host_log(session, instance_id(""))
        marks = _last_marks(path.read_text(errors="replace")) if path else None
        if marks:
            timelines["host"].append(marks)

    def bare_marks(key):
        def collect(log):
            marks = _last_marks(Path(log).read_text(errors="replace"))
            if marks:
                timelines[key].append(marks)
        return collect

    context = ("unstripped", "com", "window")
    times = interleave(session, "startup", {
        "host": host,
        "engine": engine,
        "unstripped": ["wine", str(PROGRAMS / "as-linked" / "quit-bundle" / "tovarin.exe")],
        "com": engine + ["--com"],
        "window": ["wine", str(PROGRAMS / "bench" / "bare_window.exe")],
    }, rounds * STARTUP_PAIR_FACTOR,
        collect={"host": host_timeline, "engine": bare_marks("engine"), "com": bare_marks("com")},
        every={key: STARTUP_PAIR_FACTOR for key in context})
    times.timelines = timelines
    peaks = {}
    for key, argv in (("host", host), ("engine", engine)):
        runs = [peak_mappings(session, argv, "startup-%s-smaps.log" % key) for _ in range(3)]
        names = set().union(*runs)
        peaks[key] = {name: statistics.median(run.get(name, 0) for run in runs) for name in names}
    return times, peaks


def measure_handoff(session, rounds):
    arguments = ["--data-dir=" + DATA_DIR]
    host = ["wine", str(PROGRAMS / "bundle" / "tovarin.exe")] + arguments
    bare = ["wine", str(PROGRAMS / "bench" / "bare_handoff.exe")]
    ident = instance_id(DATA_DIR)
    # The bytes the host's second start sends: its arguments and its working directory, this
    # process's, which every start here inherits.
    payload = hand_over_payload(arguments, session.windows_path(os.getcwd()))
    handover = bare + [INSTANCE_MUTEX % ident, HAND_OVER_CLASS, HAND_OVER_WINDOW % ident,
                       "0x%x" % HAND_OVER_TAG, payload.hex()]
    running = session.spawn(host, session.root / "running.out", session.root / "running.err")
    try:
        if session.wait_for_window("Tovarin", running) is None:
            raise SystemExit("bench: the running instance never showed its window")
        _, code = timed_run(session, handover, session.root / "handoff-probe.log")
        protocol = "copydata"
        if code == 3:
            # A running instance without a hand-over window only takes the activation broadcast.
            protocol = "broadcast"
            handover = bare + ["--broadcast", INSTANCE_MUTEX % ident, str(ident)]
        elif code != 0:
            raise SystemExit("bench: the bare hand-off failed with %d" % code)
        commands = {
            "host": host,
            "bare": handover,
            "console": ["wine", str(PROGRAMS / "bench" / "bare_console.exe")],
            "unstripped": ["wine", str(PROGRAMS / "as-linked" / "bundle" / "tovarin.exe")]
            + arguments,
        }
        times = interleave(session, "handoff", commands, rounds)
        modules = {
            "host": mapped_modules(session, host, "handoff-host-loaddll.log"),
            "bare": mapped_modules(session, handover, "handoff-bare-loaddll.log"),
        }
    finally:
        running.kill()
        running.wait()
    first = mapped_modules(session, ["wine", str(PROGRAMS / "quit-bundle" / "tovarin.exe")],
                           "startup-host-loaddll.log")
    return times, modules, first, protocol


def run_in_process_bench(session, name):
    """The "name value unit" figures that bench/<name>.exe prints."""
    _, text = session.run(["wine", str(PROGRAMS / "bench" / (name + ".exe"))],
                          log=name + ".log", timeout=600)
    figures = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) == 3:
            try:
                figures[parts[0]] = float(parts[1])
            except ValueError:
                pass
    return figures


def _print_steps(times, base, steps, memory=False):
    """The baseline with the host's steps ({key: label}) added one by one, and what remains, in
    wall and CPU time."""
    def line(label, now, before):
        text = "    %-34s %+7.1f ms  cpu %+6.1f ms" % (label, (now.seconds - before.seconds) * 1e3,
                                                     (now.cpu - before.cpu) * 1e3)
        if memory:
            text += "  peak %+5.1f MiB" % ((now.kib - before.kib) / 1024.0)
        print(text)
    previous = times[base]
    for key, label in steps:
        line(label, times[key], previous)
        previous = times[key]
    line("the host's remaining difference", times["host"], previous)


def _print_interval(times, subject, base):
    """The 95% intervals of the wall and CPU ratios: how far this run's ratio could have moved with
    other draws of the same rounds."""
    runs = times.runs
    wall_low, wall_high, rounds = ratio_interval(runs[subject], runs[base], lambda run: run.seconds)
    cpu_low, cpu_high, _ = ratio_interval(runs[subject], runs[base], lambda run: run.cpu)
    print("  %-24s %7.3fx to %.3fx, in CPU time %.3fx to %.3fx (bootstrap over the %d rounds)"
          % ("95% interval", wall_low, wall_high, cpu_low, cpu_high, rounds))


def _print_run(label, subject, memory=False):
    text = "  %-24s %7.1f ms  cpu %6.1f ms" % (label, subject.seconds * 1e3, subject.cpu * 1e3)
    if memory:
        text += "  peak %5.1f MiB" % (subject.kib / 1024.0)
    print(text)


def _print_image_share(times, base):
    """The host's sections start on page boundaries in the file, so Wine maps its image and reads a
    page when it is first touched, as Windows does; an image whose sections do not (the bare
    programs', at the linker's default of 512 bytes) is read in whole at every start. The host as
    linked, with its debug information inside, shows what the size of an image still costs."""
    sizes = times.sizes
    extra = times["unstripped"].cpu - times["host"].cpu
    print("  images: host %.2f MB (mapped a page at a time), baseline %.2f MB (read in whole); the"
          " host as linked, %.1f MB with its debug information, takes %+.1f ms of CPU against the"
          " stripped host" % (sizes["host"], sizes[base], sizes["unstripped"], extra * 1e3))


# The host's marks in the order of a first start, and the bare engine program's that match them.
TIMELINE = ("entry", "console", "command-line", "crash-handling", "instance", "com",
            "log", "engine-library", "hand-over-window", "placement", "native-window", "window",
            "crash-reporter", "engine", "plugins", "parts", "first-frame", "shown")
BARE_MARKS = ("entry", "window", "engine", "first-frame", "shown")


def _median_marks(runs):
    names = set().union(*runs) if runs else set()
    return {name: statistics.median(run[name] for run in runs if name in run) for name in names}


def report_timeline(timelines):
    """The medians of the marks of both programs, with the time of each step; returns the ratio
    of "start -> first frame shown" and its medians."""
    host = _median_marks(timelines["host"])
    bare = _median_marks(timelines["engine"])
    com = _median_marks(timelines["com"])
    print("  start-up timeline, ms since the process's creation (medians of %d host and %d bare runs;"
          " a step's time is the gap to the mark before it):"
          % (len(timelines["host"]), len(timelines["engine"])))
    print("    %-16s %9s %9s   %9s %9s   %9s %9s" % ("mark", "host", "step", "bare", "step",
                                                   "bare+COM", "step"))
    previous_host = previous_bare = previous_com = 0.0
    for name in TIMELINE:
        if name not in host:
            continue
        at = host[name] / 1e3
        row = "    %-16s %9.1f %+9.1f" % (name, at, at - previous_host)
        previous_host = at
        if name in bare:
            bare_at = bare[name] / 1e3
            row += "   %9.1f %+9.1f" % (bare_at, bare_at - previous_bare)
            previous_bare = bare_at
        if name in com:
            com_at = com[name] / 1e3
            row += "   %9.1f %+9.1f" % (com_at, com_at - previous_com)
            previous_com = com_at
        print(row)
    if "cpu" in host and "cpu" in bare and "cpu" in com:
        print("    %-16s %9.1f %9s   %9.1f %9s   %9.1f" % ("cpu at the frame", host["cpu"] / 1e3, "",
                                                          bare["cpu"] / 1e3, "", com["cpu"] / 1e3))
    if "shown" not in host or "shown" not in bare:
        print("  start -> first frame shown: no marks (see the session's logs with --keep)")
        return None
    ratio = host["shown"] / bare["shown"]
    print("  start -> first frame shown: host %.1f ms, bare %.1f ms = %.3fx (goal <= %.2fx: %s)"
          % (host["shown"] / 1e3, bare["shown"] / 1e3, ratio, FIRST_FRAME_GOAL,
             verdict(ratio <= FIRST_FRAME_GOAL)))
    return ratio


def image_sections(path):
    """{section name: size in bytes} of a PE image, from objdump -h."""
    objdump = "x86_64-w64-mingw32-objdump"
    cache = BUILD / "CMakeCache.txt"
    match = re.search(r"^CMAKE_OBJDUMP:FILEPATH=(.+)$", cache.read_text(), re.M) if cache.exists() else None
    if match:
        objdump = match.group(1).strip()
    text = subprocess.run([objdump, "-h", str(path)], check=True, capture_output=True,
                          text=True).stdout
    sections = {}
    for line in text.splitlines():
        fields = line.split()
        if len(fields) >= 3 and fields[0].isdigit():
            sections[fields[1]] = int(fields[2], 16)
    return sections


def measure_image():
    """The sections of the stripped host and of the bare engine program."""
    return (image_sections(PROGRAMS / "quit-bundle" / "tovarin.exe"),
            image_sections(PROGRAMS / "quit-bundle" / "bare_engine.exe"))


def report_image(image):
    host, bare = image
    total, bare_total = sum(host.values()), sum(bare.values())
    print("image: the stripped host's sections %.3f MB (goal < %.2f MB: %s; bare engine program"
          " %.3f MB)" % (total / 1e6, IMAGE_GOAL_MB, verdict(total / 1e6 < IMAGE_GOAL_MB),
                         bare_total / 1e6))
    print("    " + ", ".join("%s %.1f KB" % (name, size / 1e3)
                             for name, size in sorted(host.items(), key=lambda item: -item[1])))
    return total / 1e6


def report_startup(start):
    times, peaks = start
    host, engine, window = times["host"], times["engine"], times["window"]
    ratio = host.seconds / engine.seconds
    cpu_ratio = host.cpu / engine.cpu
    extra = (host.kib - engine.kib) / 1024.0
    # Wine reads each image into memory in whole: the difference of the files is the images'.
    images_mib = (times.sizes["host"] - times.sizes["engine"]) * 1e6 / (1 << 20)
    beyond = extra - images_mib
    print("start-up: process start -> first frame -> \"quit\" -> exit (quit-bundle)")
    _print_run("host", host, memory=True)
    _print_run("bare engine program", engine, memory=True)
    met = ratio <= STARTUP_GOAL and cpu_ratio <= STARTUP_GOAL
    print("  ratio                    %7.3fx, in CPU time %.3fx (goal both <= %.2fx: %s);"
          " fastest runs %.3fx" % (ratio, cpu_ratio, STARTUP_GOAL, verdict(met),
                                   host.fastest / engine.fastest))
    _print_interval(times, "host", "engine")
    print("  memory                   %+7.1f MiB, of which the images' size difference %+.1f MiB;"
          " beyond it %+.1f MiB (goal <= +%.0f MiB: %s)"
          % (extra, images_mib, beyond, MEMORY_GOAL_MIB, verdict(beyond <= MEMORY_GOAL_MIB)))
    first_frame = report_timeline(times.timelines)
    print("  what the running instance does beyond the bare engine program, added to it:")
    _print_steps(times, "engine", (("com", "+ CoInitializeEx (ole32)"),), memory=True)
    differences = {}
    for name in set(peaks["host"]) | set(peaks["engine"]):
        # X shared-memory images hold whatever is being drawn at the moment of the sample.
        if not name.startswith("SYSV"):
            differences[name] = peaks["host"].get(name, 0) - peaks["engine"].get(name, 0)
    largest = sorted(differences.items(), key=lambda item: -abs(item[1]))[:6]
    print("  resident at the peak, host minus bare engine program, by mapping (medians of 3 runs,"
          " X shared memory left out; %+.1f MiB in all):" % (sum(differences.values()) / 1024.0))
    print("    " + ", ".join("%s %+d KiB" % (name, kib) for name, kib in largest if kib))
    print("  (a bare window without an engine: %.1f ms, peak %.1f MiB)"
          % (window.seconds * 1e3, window.kib / 1024.0))
    print("  (the host as built, debug information inside its image: %.1f ms, peak %.1f MiB)"
          % (times["unstripped"].seconds * 1e3, times["unstripped"].kib / 1024.0))
    _print_image_share(times, "engine")
    return {"startup": ratio, "startup_cpu": cpu_ratio, "memory_mib": beyond,
            "first_frame": first_frame}


def report_handoff(times, modules, first, protocol):
    host, bare = times["host"], times["bare"]
    ratio = host.seconds / bare.seconds
    what = ("the mutex check, FindWindowExW(HWND_MESSAGE) and one WM_COPYDATA"
            if protocol == "copydata" else "the mutex check and the activation broadcast")
    print("hand-off: a second start for a running data directory")
    _print_run("host", host)
    _print_run("bare hand-off", bare)
    print("    (%s)" % what)
    cpu_ratio = host.cpu / bare.cpu
    print("  ratio                    %7.3fx, in CPU time %.3fx (goal both <= %.2fx: %s);"
          " fastest runs %.3fx" % (ratio, cpu_ratio, HANDOFF_GOAL,
                                   verdict(ratio <= HANDOFF_GOAL and cpu_ratio <= HANDOFF_GOAL),
                                   host.fastest / bare.fastest))
    _print_interval(times, "host", "bare")
    if protocol != "copydata":
        print("  (the running instance has no hand-over window: both hand over by broadcast)")
    print("  (a second start splits its command line itself and initialises no COM: it adds"
          " to the bare hand-off only its image, the instance id's full path and its log line)")
    print("  (a console program that does nothing: %.1f ms, cpu %.1f ms)"
          % (times["console"].seconds * 1e3, times["console"].cpu * 1e3))
    print("  (the host as built, debug information inside its image: %.1f ms, cpu %.1f ms)"
          % (times["unstripped"].seconds * 1e3, times["unstripped"].cpu * 1e3))
    _print_image_share(times, "bare")

    delayed = delay_loaded_libraries()
    host_modules = modules["host"]
    extra = [m for m in host_modules if m not in modules["bare"]]
    mapped_delayed = [m for m in delayed if m in host_modules]
    system_mapped = [m for m in mapped_delayed if m in modules["bare"]]
    print("  modules mapped by the second start: %d (bare hand-off: %d)"
          % (len(host_modules), len(modules["bare"])))
    print("    beyond the bare hand-off: %s" % (", ".join(extra) or "none"))
    print("    delay-loaded by the host: %s" % ", ".join(delayed))
    own = [m for m in mapped_delayed if m not in system_mapped]
    print("    of those, mapped by the second start: %s%s"
          % (", ".join(own) or "none",
             "" if not system_mapped else
             " (%s: mapped by the system in the bare hand-off too)" % ", ".join(system_mapped)))
    engine_ok = "flutter_windows.dll" not in host_modules and "flutter_windows.dll" in first
    print("  engine library: %s by the second start, %s by a first start (%s)"
          % ("not mapped" if "flutter_windows.dll" not in host_modules else "MAPPED",
             "mapped" if "flutter_windows.dll" in first else "NOT mapped",
             verdict(engine_ok and not own)))
    # Loaded only to write a crash dump.
    dbghelp = [label for label, modules in (("the second start", host_modules),
                                            ("a first start", first))
               if "dbghelp.dll" in modules]
    print("  dbghelp.dll: %s (%s)" % ("MAPPED by " + " and ".join(dbghelp) if dbghelp else
                                       "mapped neither by the second start nor by a first start",
                                       verdict(not dbghelp)))
    return {"handoff": ratio}


def report_channel(figures):
    show = figures.get("show_call", float("nan"))
    pair = figures.get("show_window_pair", float("nan"))
    ratio = show / pair
    print("channel (in process, channel_bench.exe)")
    print("  \"show\" call            %8.2f us vs ShowWindow + SetForegroundWindow %.2f us"
          " = %.3fx (goal <= %.2fx: %s)" % (show, pair, ratio, SHOW_GOAL,
                                            verdict(ratio <= SHOW_GOAL)))
    print("    of the difference: the channel's round trip (an unknown method, no window calls)"
          " %.2f us, IsIconic (restore a minimised window) %.2f us"
          % (figures.get("not_implemented_call", float("nan")),
             figures.get("is_iconic", float("nan"))))
    print("  cost against the size of the menu tree, per item:")
    print("    %-34s %10s %10s %10s %10s   10,000 vs 100"
          % ("", "10", "100", "1,000", "10,000"))
    ratios = {}
    for key, label, goal in (("set_tray", "ReadTraySettings + TrayIcon::Apply", True),
                             ("build_menu", "BuildPopupMenu + DestroyMenu", True),
                             ("parse_menu", "  of it: ReadMenuItems", False),
                             ("set_tray_channel", "\"setTray\" through the channel", False)):
        per_item = [figures.get("%s_%d" % (key, n), float("nan")) / n
                    for n in (10, 100, 1000, 10000)]
        growth = per_item[3] / per_item[1] if per_item[1] else float("nan")
        ratios[key] = growth
        print("    %-34s %s   %5.2fx%s"
              % (label, " ".join("%8.3fus" % v for v in per_item), growth,
                 " (goal <= %.1fx: %s)" % (SIZE_GOAL, verdict(growth <= SIZE_GOAL)) if goal else ""))
    print("  1 MiB byte list, encode + decode %.1f us: %.3fx of two fresh 1 MiB copies (%.1f us each)"
          % (figures.get("codec_1mib_encode_decode", float("nan")),
             figures.get("codec_vs_two_fresh_copies", float("nan")),
             figures.get("fresh_copy_1mib", float("nan"))))
    return {"show": ratio, **{"size_" + k: v for k, v in ratios.items()}}


def report_log(figures):
    line, bare = figures.get("log_line", float("nan")), figures.get("bare_append", float("nan"))
    ratio = line / bare
    print("log (in process, log_bench.exe)")
    print("  one line (%d bytes)      %8.2f us vs one WriteFile of it, appending, %.2f us = %.3fx"
          " (goal <= %.1fx: %s)" % (figures.get("log_line_bytes", 0), line, bare, ratio,
                                   LOG_LINE_GOAL, verdict(ratio <= LOG_LINE_GOAL)))
    print("  a line the repeat limit holds back %.2f us"
          % figures.get("log_line_held_back", float("nan")))
    return {"log_line": ratio}


def run_soak(session, calls):
    bundle = PROGRAMS / "soak-bundle"
    report = session.root / "soak-report.txt"
    argv = ["wine", str(bundle / "tovarin.exe"), "--data-dir=soak"]
    extra = {"TOVARIN_SOAK_REPORT": session.windows_path(report),
             "TOVARIN_SOAK_CALLS": str(calls)}
    started = time.monotonic()
    process = session.spawn(argv, session.root / "soak.out", session.root / "soak.err", extra)
    try:
        code = process.wait(timeout=max(600, calls // 20))
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise SystemExit("bench: the soak run did not end in time (see %s)" % session.root)
    elapsed = time.monotonic() - started
    if code != 0 or not report.exists():
        raise SystemExit("bench: the soak run ended with %d and no report (see %s)"
                         % (code, session.root))
    checkpoints = []
    per_call = []
    for line in report.read_text().splitlines():
        words = line.split()
        if words and words[0] == "per_call_ms":
            per_call = [float(w) for w in words[1:]]
        elif words:
            checkpoints.append({words[i]: float(words[i + 1]) for i in range(0, len(words) - 1, 2)})
    return checkpoints, per_call, elapsed


# The soak app's cycle of ten calls, in order.
SOAK_CYCLE = ("setTray, image", "notify", "show", "hide (1 in 10) or show", "unknown method", "malformed message",
              "setTray, not a map", "notify, wrong kinds", "show", "setTray, no image")


def report_soak(checkpoints, per_call, elapsed):
    first, last = checkpoints[0], checkpoints[-1]
    calls = last["calls"] - first["calls"]
    print("endurance: %d mixed calls through the channel of a running host, %.0f s in all"
          % (last["calls"], elapsed))
    print("  %.2f ms per call between the checkpoints" % ((last["seconds"] - first["seconds"])
                                                         * 1e3 / calls))
    if per_call:
        print("  send to reply, by call: " + ", ".join(
            "%s %.2f ms" % (name, ms) for name, ms in zip(SOAK_CYCLE, per_call)))
    print("  %-40s %12s %12s %10s" % ("", "after %d" % first["calls"], "after %d" % last["calls"],
                                      "growth"))
    growth_kib = (last["private_bytes"] - first["private_bytes"]) / 1024.0
    print("  %-40s %9.0f KiB %9.0f KiB %+7.0f KiB (goal <= +%d KiB: %s)"
          % ("private memory (committed)", first["private_bytes"] / 1024.0,
             last["private_bytes"] / 1024.0, growth_kib, SOAK_MEMORY_GOAL_KIB,
             verdict(growth_kib <= SOAK_MEMORY_GOAL_KIB)))
    met = growth_kib <= SOAK_MEMORY_GOAL_KIB
    for key, label in (("kernel_handles_reported", "kernel handles, GetProcessHandleCount"),
                       ("kernel_handles", "kernel handles, by scan"),
                       ("gdi_objects", "GDI objects, by scan"),
                       ("user_windows", "USER objects: windows, by scan"),
                       ("user_menus", "USER objects: menus, by scan")):
        growth = last[key] - first[key]
        note = ""
        if key == "kernel_handles_reported" and last[key] == 0:
            note = " (Wine answers 0)"
        else:
            met = met and growth <= 0
            note = " (goal: no growth: %s)" % verdict(growth <= 0)
        print("  %-40s %12d %12d %+10d%s" % (label, first[key], last[key], growth, note))
    return met


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--soak", action="store_true", help="run the endurance run instead")
    # 150 by default: on a slow machine shared with others a median of 50 rounds moves by about 3%
    # from run to run, more than the margin that a goal of 1.05x leaves.
    parser.add_argument("--rounds", type=int,
                        default=int(os.environ.get("TOVARIN_BENCH_ROUNDS", "150")))
    parser.add_argument("--calls", type=int,
                        default=int(os.environ.get("TOVARIN_SOAK_CALLS", "100000")))
    parser.add_argument("--keep", action="store_true", help="keep the session folder")
    options = parser.parse_args()

    load = os.getloadavg()[0]
    global PROGRAMS
    session = WineSession.create(keep=options.keep)
    try:
        PROGRAMS = strip_programs(session)
        if options.soak:
            soak = run_soak(session, options.calls)
        else:
            image = measure_image()
            start = measure_startup(session, options.rounds)
            handoff = measure_handoff(session, options.rounds)
            channel = run_in_process_bench(session, "channel_bench")
            log = run_in_process_bench(session, "log_bench")
    finally:
        session.close()
    if options.keep:
        print("bench: session kept in %s" % session.root)

    if options.soak:
        report_soak(*soak)
        return
    print("Tovarin bench: %d interleaved rounds (%d for the start-up's host and bare engine"
          " program), medians; load average %.1f at the start"
          % (options.rounds, options.rounds * STARTUP_PAIR_FACTOR, load))
    report_image(image)
    report_startup(start)
    report_handoff(*handoff)
    report_channel(channel)
    report_log(log)


if __name__ == "__main__":
    main()
