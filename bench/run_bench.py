#!/usr/bin/env python3
"""./dev bench: the host against bare Win32 programs, under the same Wine.

Absolute times on shared machines drift, so every figure is printed next to its baseline,
measured in the same run with the runs interleaved, and as a ratio:

  start-up   tovarin.exe whose application calls "quit" on its first frame, from process start
             to exit, against bare_window.exe (one 820 x 680 window, closed on its first paint);
  hand-off   a second start of tovarin.exe for a running data directory, against
             bare_console.exe, and against bare_handoff.exe, which only registers and
             broadcasts the activation message (the Win32 work a hand-off cannot avoid);
  memory     peak resident memory of those two start-up runs;
  channel    in-process figures from channel_bench.exe (codec and dispatcher).
"""
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness.session import WineSession  # noqa: E402

BUILD = Path(os.environ.get("TOVARIN_BUILD_DIR", ROOT / "build"))
ROUNDS = int(os.environ.get("TOVARIN_BENCH_ROUNDS", "15"))


def timed_run(session, argv, log):
    """Wall seconds, peak RSS in KiB and exit code of one process run to its end."""
    with open(log, "wb") as out:
        start = time.perf_counter()
        process = subprocess.Popen(argv, env=session.env(), stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=out)
        # wait4 rather than wait: its rusage carries the Wine process's peak memory.
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    return elapsed, usage.ru_maxrss, process.returncode


def compare(session, name, subject, baseline, rounds):
    """Interleaves the two commands; returns medians of (seconds, KiB) for each."""
    results = {"subject": [], "baseline": []}
    for i in range(rounds + 1):
        for key, argv in (("subject", subject), ("baseline", baseline)):
            seconds, kib, code = timed_run(session, argv, session.root / ("%s-%s.log" % (name, key)))
            if code != 0:
                raise SystemExit("bench: %s exited with %d (see %s)" % (" ".join(argv), code,
                                                                         session.root))
            if i > 0:  # the first round only warms the caches
                results[key].append((seconds, kib))
    return {key: (statistics.median(s for s, _ in runs), statistics.median(k for _, k in runs))
            for key, runs in results.items()}


def instance_id(data_dir):
    """The low 31 bits of the 64-bit FNV-1a hash of the data directory, as the host computes it."""
    value = 0xcbf29ce484222325
    for byte in data_dir.encode():
        value = ((value ^ byte) * 0x100000001b3) % (1 << 64)
    return value & 0x7fffffff


def verdict(ok):
    return "meets target" if ok else "MISSES target"


def main():
    session = WineSession.create()
    try:
        wine = ["wine"]
        start = compare(session, "startup", wine + [str(BUILD / "quit-bundle" / "tovarin.exe")],
                        wine + [str(BUILD / "bench" / "bare_window.exe")], ROUNDS)

        running = session.spawn(wine + [str(BUILD / "bundle" / "tovarin.exe"), "--data-dir=bench"],
                                session.root / "running.out", session.root / "running.err")
        if session.wait_for_window("Tovarin", running) is None:
            raise SystemExit("bench: the running instance never showed its window")
        handoff = compare(session, "handoff",
                          wine + [str(BUILD / "bundle" / "tovarin.exe"), "--data-dir=bench"],
                          wine + [str(BUILD / "bench" / "bare_console.exe")], ROUNDS)
        broadcast = compare(session, "broadcast",
                            wine + [str(BUILD / "bundle" / "tovarin.exe"), "--data-dir=bench"],
                            wine + [str(BUILD / "bench" / "bare_handoff.exe"),
                                    str(instance_id("bench"))], ROUNDS)
        running.kill()
        running.wait()

        _, channel = session.run(wine + [str(BUILD / "bench" / "channel_bench.exe")],
                                 log="channel.log", timeout=300)
    finally:
        session.close()

    figures = {}
    for line in channel.splitlines():
        parts = line.split()
        if len(parts) == 3:
            figures[parts[0]] = float(parts[1])

    host_s, host_kib = start["subject"]
    bare_s, bare_kib = start["baseline"]
    second_s, _ = handoff["subject"]
    console_s, _ = handoff["baseline"]
    broadcast_s = broadcast["baseline"][0]
    startup_ratio = host_s / bare_s
    handoff_ratio = second_s / console_s
    extra_mib = (host_kib - bare_kib) / 1024.0
    print("Tovarin bench, %d interleaved rounds, medians" % ROUNDS)
    print("  start -> first frame -> quit -> exit  %7.1f ms vs bare window %7.1f ms  = %.3fx "
          "(target <= 1.10x: %s)" % (host_s * 1e3, bare_s * 1e3, startup_ratio,
                                     verdict(startup_ratio <= 1.10)))
    print("  second start hand-off                 %7.1f ms vs bare console %6.1f ms  = %.3fx "
          "(target <= 1.05x: %s)" % (second_s * 1e3, console_s * 1e3, handoff_ratio,
                                     verdict(handoff_ratio <= 1.05)))
    print("    (against a program that only registers and broadcasts the activation message, "
          "%.1f ms: %.3fx)" % (broadcast_s * 1e3, broadcast["subject"][0] / broadcast_s))
    print("  peak memory                           %7.1f MiB vs bare window %6.1f MiB = %+.1f MiB "
          "(target <= +3 MiB: %s)" % (host_kib / 1024.0, bare_kib / 1024.0, extra_mib,
                                      verdict(extra_mib <= 3.0)))
    ratio = figures.get("codec_vs_memcpy", 0.0)
    print("  1 MiB byte list encode+decode         %7.1f us vs memcpy %7.1f us      = %.3fx "
          "memcpy speed (target >= 0.5x: %s)" % (figures.get("codec_1mib_encode_decode", 0.0),
                                                 figures.get("memcpy_1mib", 0.0), ratio,
                                                 verdict(ratio >= 0.5)))
    print("    (a fresh 1 MiB buffer filled by copying costs %.1f us here; encode+decode make two: "
          "%.3fx of that limit)" % (figures.get("fresh_copy_1mib", 0.0),
                                    figures.get("codec_vs_two_fresh_copies", 0.0)))
    show = figures.get("show_call", float("inf"))
    tray = figures.get("set_tray_50_items", float("inf"))
    print("  \"show\" through channel and reply      %7.2f us (target <= 5 us: %s)"
          % (show, verdict(show <= 5.0)))
    print("    (the same round trip for an unknown method, no window calls: %.2f us)"
          % figures.get("not_implemented_call", 0.0))
    print("  \"setTray\" 50 items, no shell call     %7.2f us (target <= 50 us: %s)"
          % (tray, verdict(tray <= 50.0)))


if __name__ == "__main__":
    main()
