"""End-to-end test harness: host processes and the probe protocol, on a Wine session of the
top-level `winesession` package (re-exported here)."""

from winesession import WineSession

from .host import WINDOW_CLASS, Host, quote_command_line, wait_until
from .probe import ProbeError, WindowState

__all__ = [
    "Host",
    "ProbeError",
    "WINDOW_CLASS",
    "WindowState",
    "WineSession",
    "quote_command_line",
    "wait_until",
]
